/*
 * Checks which console input events end a wait for a key press, by handing hand-made INPUT_RECORDs
 * to ends_key_wait one at a time. Key events are built by console_key_event from a virtual key, a
 * character, the direction and the control key state; events of other kinds carry just their type.
 * The table pairs each record with the expected answer, and many rows differ from a neighbour in a
 * single flag or in the character, which shows what the decision rests on. No console is needed,
 * since no event is read from one.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "console_key_event.h"
#include "key_event_windows.h"

namespace {

// The defaults describe a plain press with no control key held, so a row spells out only what
// differs from that. A character of 0 stands for a key that gives none.
INPUT_RECORD key(WORD virtual_key, wchar_t character, bool down = true, DWORD control_keys = 0)
{
    return console_key_event(virtual_key, character, down, control_keys);
}

// An event that is not a key; what it carries does not matter to the wait.
INPUT_RECORD other_event(WORD type)
{
    // Zeroed first, so that the event's data is defined whatever the type, and a failure can be
    // repeated.
    INPUT_RECORD record = {};
    record.EventType = type;
    return record;
}

// The name serves only to tell the rows apart in a failure message.
struct event_case {
    const char *name;
    INPUT_RECORD record;
    bool ends;
};

// The character alone does not decide: F1 and a dead key both arrive with 0, yet F1 ends the wait
// and the dead key does not. Nor does the direction: the release of A is passed over, while Alt's
// release ends the wait when it carries a character.
TEST(KeyEventWindows, OnlyAKeyPressThatIsNotAModifierEndsTheWait)
{
    // ENHANCED_KEY separates keys that share a virtual key. VK_END with Alt held and without the
    // flag is the keypad's 1, part of a character code, and the wait goes on; with the flag it is
    // the End key and ends the wait. AltGr arrives as right Alt together with left Ctrl, so
    // VK_NUMPAD1 with both flags ends the wait, while VK_NUMPAD3 with right Alt alone does not.
    const event_case cases[] = {
        {"Shift alone", key(VK_SHIFT, 0, true, SHIFT_PRESSED), false},
        {"Ctrl alone", key(VK_CONTROL, 0, true, LEFT_CTRL_PRESSED), false},
        {"Alt alone", key(VK_MENU, 0, true, LEFT_ALT_PRESSED), false},
        {"Windows key alone", key(VK_LWIN, 0), false},
        {"Caps Lock alone", key(VK_CAPITAL, 0, true, CAPSLOCK_ON), false},
        {"Num Lock alone", key(VK_NUMLOCK, 0, true, ENHANCED_KEY), false},
        {"Scroll Lock alone", key(VK_SCROLL, 0), false},
        {"a key release", key('A', 'a', false), false},
        {"a mouse event", other_event(MOUSE_EVENT), false},
        {"a window size event", other_event(WINDOW_BUFFER_SIZE_EVENT), false},
        {"a focus event", other_event(FOCUS_EVENT), false},
        {"a menu event", other_event(MENU_EVENT), false},
        {"the letter a", key('A', 'a'), true},
        {"Shift+A", key('A', 'A', true, SHIFT_PRESSED), true},
        {"Enter", key(VK_RETURN, '\r'), true},
        {"Esc", key(VK_ESCAPE, 0x1b), true},
        {"an arrow key", key(VK_UP, 0, true, ENHANCED_KEY), true},
        {"F1", key(VK_F1, 0), true},
        {"Home", key(VK_HOME, 0, true, ENHANCED_KEY), true},
        {"Insert", key(VK_INSERT, 0, true, ENHANCED_KEY), true},
        {"Ctrl+C", key('C', 0x03, true, LEFT_CTRL_PRESSED), true},
        // A character typed by its code: Alt held, keypad digits, then Alt's release with the character.
        {"a keypad digit with Alt held", key(VK_NUMPAD0, 0, true, LEFT_ALT_PRESSED), false},
        {"a keypad digit with the right Alt held", key(VK_NUMPAD3, 0, true, RIGHT_ALT_PRESSED | NUMLOCK_ON), false},
        {"a keypad digit with Alt held, Num Lock off", key(VK_END, 0, true, LEFT_ALT_PRESSED), false},
        {"the release of a keypad digit with Alt held", key(VK_NUMPAD2, 0, false, LEFT_ALT_PRESSED), false},
        {"Alt's release with the character typed by its code", key(VK_MENU, L'\u00e9', false), true},
        {"Alt's release with no character", key(VK_MENU, 0, false), false},
        {"a keypad digit alone", key(VK_NUMPAD5, '5', true, NUMLOCK_ON), true},
        {"a digit of the top row with Alt held", key('2', 0, true, LEFT_ALT_PRESSED), true},
        {"End with Alt held, not the keypad's", key(VK_END, 0, true, LEFT_ALT_PRESSED | ENHANCED_KEY), true},
        // AltGr is no Alt: its keypad digit types the digit, and is no part of a code.
        {"a keypad digit with AltGr held",
         key(VK_NUMPAD1, '1', true, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED | NUMLOCK_ON), true},
        {"Alt+X", key('X', 0, true, LEFT_ALT_PRESSED), true},
        {"keypad 9 with Alt held", key(VK_NUMPAD9, 0, true, LEFT_ALT_PRESSED | NUMLOCK_ON), false},
        {"keypad 0 with Alt held, Num Lock off", key(VK_INSERT, 0, true, LEFT_ALT_PRESSED), false},
        // Keys that type nothing are no keys.
        {"a dead key (the accent key of US-International)", key(VK_OEM_7, 0), false},
        {"a dead key with Shift", key(VK_OEM_3, 0, true, SHIFT_PRESSED), false},
        {"a dead key with AltGr", key(VK_OEM_4, 0, true, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), false},
        {"the character the dead key and E make", key('E', L'\u00e9'), true},
        {"an input method's key", key(VK_PROCESSKEY, 0), false},
        {"Volume Up", key(VK_VOLUME_UP, 0, true, ENHANCED_KEY), false},
        {"Mute", key(VK_VOLUME_MUTE, 0, true, ENHANCED_KEY), false},
        {"Play/Pause", key(VK_MEDIA_PLAY_PAUSE, 0, true, ENHANCED_KEY), false},
        {"Browser Back", key(VK_BROWSER_BACK, 0, true, ENHANCED_KEY), false},
        {"Launch Mail", key(VK_LAUNCH_MAIL, 0, true, ENHANCED_KEY), false},
        {"Sleep", key(VK_SLEEP, 0, true, ENHANCED_KEY), false},
        // The keys the README names, with no character.
        {"Esc without its character", key(VK_ESCAPE, 0), true},
        {"End", key(VK_END, 0, true, ENHANCED_KEY), true},
        {"Page Up", key(VK_PRIOR, 0, true, ENHANCED_KEY), true},
        {"Page Down on the keypad, Num Lock off", key(VK_NEXT, 0), true},
        {"Delete", key(VK_DELETE, 0, true, ENHANCED_KEY), true},
        {"an arrow of the keypad, Num Lock off", key(VK_LEFT, 0), true},
        {"F12", key(VK_F12, 0), true},
        {"F24", key(VK_F24, 0), true},
        {"Ctrl+2, which types nothing", key('2', 0, true, LEFT_CTRL_PRESSED), true},
        {"Ctrl+; ", key(VK_OEM_1, 0, true, RIGHT_CTRL_PRESSED), true},
    };
    for (const event_case &test : cases) {
        // Each record is judged with nothing passed about the ones before it, so the row for Alt's
        // release must itself hold the character that the keypad digits made.
        EXPECT_EQ(ends_key_wait(test.record), test.ends) << test.name;
    }
}

}  // namespace
