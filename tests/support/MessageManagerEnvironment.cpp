// Tests that make windows or load plug-ins run on a real message manager, created once for the
// whole binary; the test thread is the message thread.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class MessageManagerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment (new MessageManagerEnvironment);
} // namespace
