// What the files of the browser platform share (private to platform/web and its tests).
// Everything runs on the page's one thread: the browser's event handlers queue messages,
// and the display-frame callback (window.cpp) hands them to the game, then runs a frame.
#pragma once

#include <cstdint>

#include "platform/messages.h"

namespace platform::web {

// input.cpp: the virtual-key code of a key by its KeyboardEvent.code (where it sits on
// the keyboard, whatever the layout), with KeyboardEvent.key deciding only on the keypad
// (digits with NumLock, the navigation keys without); vk::Unassigned for a key the
// Windows keyboard model has no code for. A key without a place (code empty: a device's
// own keyboard) goes by its name where that is a named key's place ("Enter", "Backspace").
// Called by the key handler and by the tests.
uint8_t virtualKey(const char* code, const char* key);
// The character a KeyboardEvent.key names when it is one character (UTF-8), else 0
// ("Enter", "ArrowLeft", "Dead" and the like).
uint32_t singleCharacter(const char* key);
// The code page 1250 byte a KeyboardEvent.key types, 0 when it names a key rather than
// typing one character, or types a control character or one the page lacks. Called by the
// key handler for every key pressed, and by the tests.
uint8_t typedByte(const char* key);
// The code page 1250 byte a character types (a Unicode code point: a key's, or one of the
// name field's text), 0 for a control character or one the page lacks.
uint8_t characterByte(uint32_t character);
// Whether a key is one an input method or a device's own keyboard takes for the text it
// makes ("Process", "Unidentified"): left to the browser, so that the text reaches the
// name's field.
bool inputMethodKey(const char* key);
// Whether the page's own handling of a key is to be kept (browser shortcuts, function
// keys, Tab); any other key the game takes alone (no scrolling, no find-as-you-type).
bool browserKeepsKey(const char* code, bool ctrl, bool alt, bool meta);
// Registers the page's keyboard, mouse, touch, focus and visibility handlers, and the pause
// button's and the name field's. Called once by runHost.
void installInput();
// touch.cpp: registers the touch, pause-button and name-field handlers; installInput calls it.
void installTouch();

// window.cpp: queues a message of the page's events for the next display frame; a mouse
// move replaces a move still waiting at the end of the queue.
void queueMessage(const Message& message);
// True once the game ended: the page's keys are the page's own again.
bool gameEnded();
// The page was hidden or shown again (platform/common/window_state.h keeps the state);
// the frames follow the display or a timer. Called by the visibility handler.
void setMinimised(bool minimised);

// pads.cpp: reads the pads (the Gamepad API) and queues the key messages their changes
// give, as the keyboard's. Called by the display-frame callback before the input goes to
// the game.
void pollPads();

}  // namespace platform::web
