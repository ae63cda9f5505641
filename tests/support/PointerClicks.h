#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalune::test
{
// A pointer event on `target` at its local point `position`, the button pressed at `downAt`.
inline juce::MouseEvent pointerEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers,
                                      juce::Point<float> downAt, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             downAt, now, clicks, position != downAt);
}

// A press and release at a point of `root`, delivered to whatever the real pointer would reach
// there: the front-most visible component that accepts clicks. Returns that component.
inline juce::Component* clickAt (juce::Component& root, juce::Point<int> point, juce::ModifierKeys modifiers = {})
{
    auto* target = root.getComponentAt (point);
    if (target == nullptr)
        return nullptr;

    const auto local = target->getLocalPoint (&root, point).toFloat();
    const juce::Component::SafePointer<juce::Component> watch (target);
    target->mouseDown (pointerEvent (*target, local, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), local));
    if (watch != nullptr)
        target->mouseUp (pointerEvent (*target, local, modifiers, local));
    return target;
}
} // namespace orvalune::test
