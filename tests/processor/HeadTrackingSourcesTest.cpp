/*
 * Checks the three outside sources that turn the listener's head: OSC messages on a UDP port,
 * 14-bit MIDI control changes, and host parameters, plus recentring and per-axis inversion. Most
 * OSC tests share one fixture: it binds a `HeadTracking` to a free loopback port and sends to it
 * with a `juce::OSCSender`. The receiver reads packets off the test thread, so each test polls
 * `getReceivedCount()` or an angle with a deadline rather than reading right after a send. MIDI
 * cases feed a `juce::MidiBuffer` either straight to a `MidiHeadTrackingDecoder` or through the
 * processor's `processBlock`.
 */
#include "support/ProcessorHarness.h"

#include "processor/MidiHeadTrackingDecoder.h"

#include <juce_osc/juce_osc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace orvalune;
using namespace orvalune::test;
using Axis = HeadTracker::Axis;
using Status = OscHeadTrackingReceiver::Status;

namespace
{
// A UDP port nobody holds right now: the system picks one, and it is given back at once.
int freePort()
{
    // Binding to port 0 makes the system choose the port; `probe` closes it on return, so the
    // number is free but not held.
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

// Waits until the tracker has taken `count` angles from outside the host.
bool waitForReceived (const HeadTracker& tracker, std::uint32_t count)
{
    // Polls once a millisecond for up to five seconds and returns false on timeout, so a lost
    // packet fails the caller's assertion instead of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    // The count is cumulative over the tracker's life, so callers pass their baseline plus the
    // angles they expect.
    while (tracker.getReceivedCount() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

void expectOrientation (const HeadOrientation& o, float yaw, float pitch, float roll, float tolerance = 1.0e-3f)
{
    EXPECT_NEAR (o.yaw, yaw, tolerance);
    EXPECT_NEAR (o.pitch, pitch, tolerance);
    EXPECT_NEAR (o.roll, roll, tolerance);
}

class OscHeadTracking : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own port, so tests never receive one another's packets.
        port = freePort();
        ASSERT_GT (port, 0);
        // Listening must be confirmed before the sender connects; later waits depend on the
        // receiver already being bound.
        ASSERT_EQ (tracking.setOsc (true, port, true), Status::listening);
        ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    }

    // Sends the message, then waits until the tracker has taken its angles.
    void sendAndWait (const juce::OSCMessage& message, int angles)
    {
        // Taking the baseline before sending means only this message's angles satisfy the wait.
        const auto before = tracking.getTracker().getReceivedCount();
        ASSERT_TRUE (sender.send (message));
        // The address pattern is printed on failure, which names the parameterised case that timed
        // out.
        ASSERT_TRUE (waitForReceived (tracking.getTracker(), before + (std::uint32_t) angles)) << message.getAddressPattern().toString();
    }

    HeadTracking tracking;
    juce::OSCSender sender;
    int port = 0;
};

struct OscCase
{
    const char* address;
    std::vector<float> arguments;
    // When set, the arguments go out as int32, checking that integer angles are accepted like
    // floats.
    bool asInts;
    // The orientation expected afterwards; for single-axis addresses the other two stay at the 5
    // degrees set before sending.
    float yaw, pitch, roll;
};

// Gives each parameterised case a readable name in test output instead of raw bytes.
void PrintTo (const OscCase& c, std::ostream* os)
{
    *os << c.address << (c.asInts ? " (ints)" : " (floats)");
}

class OscAddresses : public OscHeadTracking, public testing::WithParamInterface<OscCase>
{
};

TEST_P (OscAddresses, EachAcceptedAddressTurnsTheHead)
{
    const auto& c = GetParam();
    // Start from somewhere else, so that every axis the message sets visibly changes.
    tracking.getTracker().setOrientation ({ 5.0f, 5.0f, 5.0f });
    juce::OSCMessage message { juce::OSCAddressPattern (c.address) };
    for (float value : c.arguments)
        c.asInts ? message.addInt32 ((juce::int32) value) : message.addFloat32 (value);
    // One argument updates one angle; three or four (yaw-pitch-roll or a quaternion) update three,
    // which is what the count must grow by.
    sendAndWait (message, c.arguments.size() == 1 ? 1 : 3);
    expectOrientation (tracking.getTracker().getReceived(), c.yaw, c.pitch, c.roll);
}

// A quarter turn to the left about z is (cos 45, 0, 0, sin 45); nose up 30 degrees is a turn
// of -30 about the left-pointing y axis.
INSTANTIATE_TEST_SUITE_P (
    Addresses,
    OscAddresses,
    testing::Values (OscCase { "/ypr", { 30, -20, 10 }, false, 30, -20, 10 },
                     OscCase { "/ypr", { 30, -20, 10 }, true, 30, -20, 10 },
                     OscCase { "/orvalune/ypr", { -120, 45, -170 }, false, -120, 45, -170 },
                     OscCase { "/SceneRotator/ypr", { 90, 0, 0 }, true, 90, 0, 0 },
                     OscCase { "/yaw", { -45 }, false, -45, 5, 5 },
                     OscCase { "/pitch", { 12 }, true, 5, 12, 5 },
                     OscCase { "/roll", { -33 }, false, 5, 5, -33 },
                     OscCase { "/quaternion", { 0.70710678f, 0, 0, 0.70710678f }, false, 90, 0, 0 },
                     OscCase { "/orvalune/quaternion", { 0.96592583f, 0, -0.25881905f, 0 }, false, 0, 30, 0 },
                     OscCase { "/SceneRotator/quaternions", { 0.96592583f, 0.25881905f, 0, 0 }, false, 0, 0, 30 },
                     OscCase { "/yaw", { 1.0e9f }, false, std::remainder (1.0e9f, 360.0f), 5, 5 },
                     OscCase { "/pitch", { 400 }, false, 5, 90, 5 }));

// Each bad packet is sent before one good one; since the good one's arrival is awaited, everything
// before it has already been handled.
TEST_F (OscHeadTracking, MalformedPacketsChangeNothing)
{
    tracking.getTracker().setOrientation ({ 10.0f, 20.0f, 30.0f });
    const auto before = tracking.getOscReceiver().getMessageCount();

    // NaN and infinity are not finite angles, so messages carrying them must leave the orientation
    // as it was.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE (sender.send ("/ypr", 1.0f, 2.0f));                         // too few
    ASSERT_TRUE (sender.send ("/ypr", 1.0f, 2.0f, 3.0f, 4.0f));             // too many
    ASSERT_TRUE (sender.send ("/ypr", juce::String ("a"), 2.0f, 3.0f));     // wrong type
    ASSERT_TRUE (sender.send ("/ypr", nan, 2.0f, 3.0f));
    ASSERT_TRUE (sender.send ("/yaw", inf));
    ASSERT_TRUE (sender.send ("/quaternion", 0.0f, 0.0f, 0.0f, 0.0f));      // no rotation at all
    ASSERT_TRUE (sender.send ("/orvalune/yawn", 1.0f));
    juce::DatagramSocket raw (false);
    const char garbage[] = "/ypr\0\0\0\0,fff\0\0\0\0\x01";                  // cut short
    ASSERT_GT (raw.write ("127.0.0.1", port, garbage, (int) sizeof garbage - 1), 0);
    ASSERT_GT (raw.write ("127.0.0.1", port, "\xff\xfe", 2), 0);

    // The one good message after them: once it is in, the others have been dealt with.
    sendAndWait (juce::OSCMessage ("/yaw", 40.0f), 1);
    // The message count grows by exactly one: none of the malformed packets, the unknown address
    // or the all-zero quaternion counted as a message.
    EXPECT_EQ (tracking.getOscReceiver().getMessageCount(), before + 1);
    // Only yaw changes to 40; pitch and roll keep the 20 and 30 set at the start, proving no bad
    // packet altered them.
    expectOrientation (tracking.getTracker().getReceived(), 40.0f, 20.0f, 30.0f);
}

// The packet that corrupted the heap of JUCE's OSC reader, then thousands of random packets and
// of good ones with bytes changed, cut or added: the receiver survives them, acts on none that
// is not OSC, counts those, and still answers the next good message.
TEST_F (OscHeadTracking, SurvivesAFloodOfRandomAndMutatedPackets)
{
    juce::DatagramSocket raw (false);
    // Write failures are ignored here: the flood only has to reach the receiver, not arrive whole.
    auto sendRaw = [&] (const void* bytes, size_t size) { raw.write ("127.0.0.1", port, bytes, (int) size); };
    juce::MemoryBlock crashing;
    // The regression packet is read from the source tree so that this exact input is replayed on
    // every run.
    ASSERT_TRUE (juce::File (ORVALUNE_TEST_SOURCE_DIR "/tests/fuzz/osc-regressions/juce-heap-write.osc").loadFileAsData (crashing));
    sendRaw (crashing.getData(), crashing.getSize());

    // A well-formed three-float `/ypr` packet that the odd iterations mutate.
    const std::uint8_t good[] = { '/', 'y', 'p', 'r', 0, 0, 0, 0, ',', 'f', 'f', 'f', 0, 0, 0, 0,
                                  0x41, 0xa0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // A fixed seed makes the 6000 packets the same on every run, so a failure can be reproduced.
    juce::Random random (30);
    std::vector<std::uint8_t> packet;
    for (int i = 0; i < 6000; ++i)
    {
        if (i % 2 == 0)
        {
            // Even iterations send 1 to 600 random bytes.
            packet.resize ((size_t) random.nextInt (600) + 1);
            for (auto& byte : packet)
                byte = (std::uint8_t) random.nextInt (256);
            // Every fourth packet starts with '/', so it looks like an address and gets past a
            // first-byte check into deeper parsing.
            if (i % 4 == 0)
                packet[0] = '/';
        }
        else
        {
            packet.assign (std::begin (good), std::end (good));
            // `nextInt (4)` yields 0 to 3 and the loop runs down to 0 inclusive, so 1 to 4 bytes
            // are overwritten.
            for (int change = random.nextInt (4); change >= 0; --change)
                packet[(size_t) random.nextInt ((int) packet.size())] = (std::uint8_t) random.nextInt (256);
            // The range {-8, 9} has an exclusive end, so the packet shrinks or grows by up to 8
            // bytes, but never below 1 byte.
            packet.resize ((size_t) juce::jmax (1, (int) packet.size() + random.nextInt ({ -8, 9 })));
        }
        sendRaw (packet.data(), packet.size());
        if (i % 200 == 0) // lets the receiver keep up, so that the flood is read and not dropped
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // Loopback may drop a packet when its queue is full, so the answer is asked for until it comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Resends until yaw reads 33, since the answer itself can be dropped; the 10-second deadline
    // ends the loop if the receiver stopped reading.
    while (std::abs (tracking.getTracker().getReceived().yaw - 33.0f) > 1.0e-3f && std::chrono::steady_clock::now() < deadline)
    {
        ASSERT_TRUE (sender.send ("/ypr", 33.0f, -12.0f, 7.0f));
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    expectOrientation (tracking.getTracker().getReceived(), 33.0f, -12.0f, 7.0f);
    // Still listening after the flood means no packet closed or broke the socket.
    EXPECT_EQ (tracking.getOscStatus(), Status::listening);
    // At least the 3000 random packets are counted as malformed, so the receiver counted rejects
    // rather than silently losing them.
    EXPECT_GT (tracking.getOscReceiver().getMalformedCount(), 3000u);
}

TEST (OscHeadTrackingPort, APortOutsideTheUsersRangeIsRefusedAndNotBound)
{
    HeadTracking tracking;
    // Each of these lies below 1024 or above 65535, and each is refused without the receiver
    // binding a socket.
    for (const int port : { 0, 80, 1023, 65536, 70000 })
        EXPECT_EQ (tracking.setOsc (true, port, true), Status::portOutOfRange) << port;
}

// A port held by another program is asked for again until it comes free, without the user
// switching OSC off and on.
TEST (OscHeadTrackingPort, APortInUseIsTakenOnceItComesFree)
{
    const int port = freePort();
    auto holder = std::make_unique<juce::DatagramSocket> (false);
    // Another socket holds the port, so the tracker's first bind has to fail.
    ASSERT_TRUE (holder->bindToPort (port, "127.0.0.1"));
    HeadTracking tracking;
    // Releasing the holder only after the refusal forces the tracker to pick the port up by itself
    // later.
    ASSERT_EQ (tracking.setOsc (true, port, true), Status::portInUse);
    holder.reset();

    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds (2 * OscHeadTrackingReceiver::retryPeriodMs + 1000);
    while (tracking.getOscStatus() != Status::listening && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    ASSERT_EQ (tracking.getOscStatus(), Status::listening);
    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    ASSERT_TRUE (sender.send ("/yaw", 25.0f));
    // Receiving a message on the port proves the retried bind is real, not only a status change.
    ASSERT_TRUE (waitForReceived (tracking.getTracker(), 1));
}

TEST_F (OscHeadTracking, RecentreMessageMakesTheCurrentOrientationStraightAhead)
{
    // Yaw 50 becomes the current orientation that the recentre message will take as straight
    // ahead.
    sendAndWait (juce::OSCMessage ("/ypr", 50.0f, 0.0f, 0.0f), 3);
    ASSERT_TRUE (sender.send ("/orvalune/recentre"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    // The recentre message carries no angle, so the test waits for the reference yaw to leave 0
    // instead of for a received count.
    while (tracking.getTracker().getReference().yaw == 0.0f && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    expectOrientation (tracking.getTracker().getHeard(), 0, 0, 0);
    sendAndWait (juce::OSCMessage ("/ypr", 80.0f, 0.0f, 0.0f), 3);
    // The heard yaw is received minus reference: 80 − 50 = 30.
    expectOrientation (tracking.getTracker().getHeard(), 30, 0, 0);
}

TEST_F (OscHeadTracking, ASecondInstanceOnTheSamePortReportsItInUse)
{
    HeadTracking second;
    // Both values of the third argument meet the same port held by the first instance and report
    // it in use.
    EXPECT_EQ (second.setOsc (true, port, true), Status::portInUse);
    EXPECT_EQ (second.setOsc (true, port, false), Status::portInUse);

    // The first keeps every packet.
    sendAndWait (juce::OSCMessage ("/yaw", 12.0f), 1);
    // The second instance never bound, so it counted no messages while the first took the packet.
    EXPECT_EQ (second.getOscReceiver().getMessageCount(), 0u);

    // Once the first lets go, asking again succeeds.
    tracking.setOsc (false, port, true);
    EXPECT_EQ (second.setOsc (true, port, true), Status::listening);
}

TEST_F (OscHeadTracking, AnOrientationReceivedIsRenderedInTheNextBlock)
{
    auto processor = makeProcessor (1);
    processor->setInputConfiguration (0);
    // A fresh port for the processor's own tracking, separate from the fixture's.
    ASSERT_EQ (processor->getHeadTracking().setOsc (true, freePort(), true), Status::listening);
    // Close this fixture's port and aim the sender at the processor's.
    tracking.setOsc (false, port, true);
    juce::OSCSender toProcessor;
    const int processorPort = processor->getHeadTracking().getSettings().oscPort;
    ASSERT_TRUE (toProcessor.connect ("127.0.0.1", processorPort));

    // Noise straight ahead reaches both ears alike; turned right by 90 degrees, the left ear
    // takes the lead from the first block on.
    const auto input = noise (1, 4096, 3);
    // Runs the processor at the initial straight-ahead orientation before the turn arrives.
    const auto still = processInBlocks (*processor, input, 512);
    ASSERT_TRUE (toProcessor.send ("/yaw", -90.0f));
    // Waiting for the processor's own tracker confirms the angle is in before the next block is
    // processed.
    ASSERT_TRUE (waitForReceived (processor->getHeadTracking().getTracker(), 1));

    auto turned = noise (1, 1024, 4);
    // Two channels holding the same mono noise.
    juce::AudioBuffer<float> block (1 + 1, 1024);
    block.copyFrom (0, 0, turned, 0, 0, 1024);
    block.copyFrom (1, 0, turned, 0, 0, 1024);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    // The last 512 samples out carry the first 512 in, rendered with the new orientation.
    const float left = block.getRMSLevel (0, 512, 512), right = block.getRMSLevel (1, 512, 512);
    // With the head turned 90 degrees to the right, the left ear must be at least 20 % louder in
    // RMS than the right.
    EXPECT_GT (left, 1.2f * right);
    juce::ignoreUnused (still);
}

//==============================================================================
struct MidiCase
{
    // `coarse` is the 7-bit high part and `fine` the low part of one 14-bit value, coarse × 128 +
    // fine.
    int coarse, fine;
    // The angle expected before wrapping and clamping, from value / 16383 × 360 − 180.
    float degrees;
};

class MidiDecoding : public testing::TestWithParam<MidiCase>
{
};

TEST_P (MidiDecoding, FourteenBitControlChangesGiveTheAngle)
{
    const auto& c = GetParam();
    HeadTracker tracker;
    MidiHeadTrackingDecoder decoder;
    juce::MidiBuffer midi;
    // Yaw on channel 1, pitch on channel 7, roll on channel 16: any channel will do.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 16, c.coarse), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 48, c.fine), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (7, 17, c.coarse), 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (7, 49, c.fine), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (16, 18, c.coarse), 4);
    midi.addEvent (juce::MidiMessage::controllerEvent (16, 50, c.fine), 5);
    // The whole buffer is decoded in one call, so every angle is set before it is read.
    decoder.read (midi, tracker);

    const auto o = tracker.getReceived();
    // Yaw and roll wrap 180 to −180, so 127/127 (16383, exactly 180 degrees) is expected as −180.
    const float wrapped = c.degrees >= 180.0f ? c.degrees - 360.0f : c.degrees;
    EXPECT_NEAR (o.yaw, wrapped, 1.0e-3f);
    // Pitch is clamped to ±90, so the ±180 ends of the scale read as ±90.
    EXPECT_NEAR (o.pitch, std::clamp (c.degrees, -90.0f, 90.0f), 1.0e-3f);
    EXPECT_NEAR (o.roll, wrapped, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Values,
                          MidiDecoding,
                          testing::Values (MidiCase { 0, 0, -180.0f },
                                           MidiCase { 127, 127, 180.0f },
                                           MidiCase { 64, 0, 8192.0f / 16383.0f * 360.0f - 180.0f },
                                           MidiCase { 63, 127, 8191.0f / 16383.0f * 360.0f - 180.0f },
                                           MidiCase { 96, 0, 12288.0f / 16383.0f * 360.0f - 180.0f },
                                           MidiCase { 32, 64, 4160.0f / 16383.0f * 360.0f - 180.0f },
                                           MidiCase { 16, 5, 2053.0f / 16383.0f * 360.0f - 180.0f }));

TEST (MidiDecoding, ACoarseValueClearsTheFinePartAndOtherControllersAreIgnored)
{
    HeadTracker tracker;
    MidiHeadTrackingDecoder decoder;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 16, 64), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 48, 100), 1);
    // A new coarse value drops the fine 100 received before it, so yaw is exactly 32 × 128 = 4096.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 16, 32), 2);
    // Controllers 19 and 51 and the note-on with number 16 are not angle controls and must leave
    // pitch and roll at 0.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 19, 127), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 51, 127), 4);
    midi.addEvent (juce::MidiMessage::noteOn (1, 16, (juce::uint8) 100), 5);
    decoder.read (midi, tracker);
    EXPECT_NEAR (tracker.getReceived().yaw, MidiHeadTrackingDecoder::degreesFor (32 * 128), 1.0e-4f);
    EXPECT_EQ (tracker.getReceived().pitch, 0.0f);
    EXPECT_EQ (tracker.getReceived().roll, 0.0f);
}

TEST (MidiDecoding, TheProcessorReadsMidiOnlyWhenAsked)
{
    auto processor = makeProcessor (2);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    // 96 × 128 = 12288; 12288 / 16383 × 360 − 180 ≈ 90.016, hence the 0.02 tolerance below.
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 16, 96), 0);
    block.clear();
    processor->processBlock (block, midi);
    // With MIDI off, the controller in the buffer does not move the head.
    EXPECT_EQ (processor->getHeadTracking().getTracker().getReceived().yaw, 0.0f);

    processor->getHeadTracking().setMidiEnabled (true);
    block.clear();
    processor->processBlock (block, midi);
    EXPECT_NEAR (processor->getHeadTracking().getTracker().getReceived().yaw, 90.0f, 0.02f);
}

//==============================================================================
TEST (HeadTrackingParameters, AreAppendedAfterGainAndTurnTheHead)
{
    auto processor = makeProcessor (2);
    const auto& parameters = processor->getParameters();
    // Gain comes first and the four head-tracking parameters follow it in a fixed order, so
    // parameter indices stay stable for the host.
    ASSERT_EQ (parameters.size(), 5);
    const char* names[] = { "Gain", "Yaw", "Pitch", "Roll", "Recentre" };
    const char* ids[] = { "gain", "yaw", "pitch", "roll", "recentre" };
    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), names[i]);
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i])->getParameterID(), ids[i]);
        EXPECT_TRUE (parameters[i]->isAutomatable());
    }

    auto& yaw = processor->getHeadAngleParameter (Axis::yaw);
    auto& pitch = processor->getHeadAngleParameter (Axis::pitch);
    // Normalised 0.5 is the middle of the range, which is 0 degrees.
    EXPECT_EQ (yaw.getDefaultValue(), 0.5f);
    // The top of the yaw range shows as 180.0.
    EXPECT_EQ (yaw.getText (1.0f, 100), "180.0");
    yaw.setValueNotifyingHost (yaw.normalisedFor (30.0f));
    pitch.setValueNotifyingHost (pitch.normalisedFor (-45.0f));
    expectOrientation (processor->getHeadTracking().getTracker().getReceived(), 30.0f, -45.0f, 0.0f);
    // The host's own values are not shown back to it.
    EXPECT_EQ (processor->getHeadTracking().getTracker().getReceivedCount(), 0u);
}

// Recentring works whatever brought the head where it is: parameters, MIDI or the window.
TEST (HeadTrackingParameters, RecentreMakesTheCurrentOrientationStraightAheadFromEverySource)
{
    auto processor = makeProcessor (2);
    auto& tracking = processor->getHeadTracking();
    // Index 4 is the recentre switch, fifth in the order checked by the previous test.
    auto* recentre = processor->getParameters()[4];

    processor->getHeadAngleParameter (Axis::yaw).setValueNotifyingHost (processor->getHeadAngleParameter (Axis::yaw).normalisedFor (60.0f));
    // A rise of the switch to 1 takes the current 60 degrees of yaw as the new straight ahead.
    recentre->setValueNotifyingHost (1.0f);
    expectOrientation (tracking.getTracker().getHeard(), 0, 0, 0);
    // Setting it back to 0 means the next 1 is a fresh rise that recentres again.
    recentre->setValueNotifyingHost (0.0f);

    tracking.setMidiEnabled (true);
    juce::MidiBuffer midi;
    // On MIDI channel 1, controller 17 is the coarse pitch; 80 is above the middle, so pitch
    // leaves 0.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 17, 80), 0); // pitch
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processor->processBlock (block, midi);
    EXPECT_GT (std::abs (tracking.getTracker().getHeard().pitch), 1.0f);
    recentre->setValueNotifyingHost (1.0f);
    expectOrientation (tracking.getTracker().getHeard(), 0, 0, 0);

    // Roll set directly on the tracker stands in for the window, the third source.
    tracking.getTracker().setAngle (Axis::roll, 25.0f);
    tracking.recentre();
    expectOrientation (tracking.getTracker().getHeard(), 0, 0, 0);
    // Holding the switch on does not recentre again.
    tracking.getTracker().setAngle (Axis::yaw, 10.0f);
    // The switch is still at 1 from the rise above, so this is not a new rise and nothing is
    // recentred.
    recentre->setValueNotifyingHost (1.0f);
    // Yaw 10 minus the stored reference is not near 0, which a new recentre would have made it.
    EXPECT_GT (std::abs (tracking.getTracker().getHeard().yaw), 10.0f);
}

TEST (HeadTrackingParameters, InvertsFlipTheirAxisOnly)
{
    for (const auto axis : { Axis::yaw, Axis::pitch, Axis::roll })
    {
        SCOPED_TRACE ((int) axis);
        // A fresh `HeadTracking` per axis ensures no inversion from an earlier pass carries over.
        HeadTracking tracking;
        tracking.getTracker().setOrientation ({ 30.0f, 20.0f, -10.0f });
        tracking.setInverted (axis, true);
        auto sign = [axis] (Axis flipped) { return axis == flipped ? -1.0f : 1.0f; };
        expectOrientation (tracking.getTracker().getHeard(), sign (Axis::yaw) * 30.0f, sign (Axis::pitch) * 20.0f,
                           sign (Axis::roll) * -10.0f);
        std::array<bool, 3> inverted {};
        inverted[(size_t) axis] = true;
        // The settings record only the inverted axis, indexed by the axis's integer value.
        EXPECT_EQ (tracking.getSettings().inverted, inverted);
    }
}
} // namespace
