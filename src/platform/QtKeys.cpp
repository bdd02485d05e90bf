/*
 * Turns Qt key events into key messages with Windows codes. VirtualKeyOf tries the platform's
 * native code first and falls back on the key Qt reports; KeyMessageOf adds the message kind and
 * key data; CQtKeyReader::Read then completes the repeat bit from its own record of held keys.
 * That record stays right only while presses and releases both pass through Read, or ForgetKeys
 * empties it.
 */
#include "platform/QtKeys.h"

#include "platform/PhysicalKeys.h"

#include <QKeyEvent>

namespace {

int VirtualKeyFromQtKey(int key, bool keypad)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    // Qt's digit keys have the values of the ASCII digits, which are also the virtual-key codes;
    // keypad 5 becomes 96 + 5 = 101.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Plus:
        return keypad ? 107 : 187;
    case Qt::Key_Minus:
        return keypad ? 109 : 189;
    // On the Japanese layout * is the shifted colon key, so both give 186, as + and ; both give
    // 187.
    case Qt::Key_Asterisk:
        return keypad ? 106 : 186;
    case Qt::Key_Slash:
        return keypad ? 111 : 191;
    case Qt::Key_Period:
        return keypad ? 110 : 190;
    case Qt::Key_Comma:
        return 188;
    case Qt::Key_Semicolon:
        return 187;
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_At:
        return 192;
    case Qt::Key_BracketLeft:
        return 219;
    case Qt::Key_BracketRight:
        return 221;
    case Qt::Key_AsciiCircum:
        return 222;
    case Qt::Key_yen:
        return 220;
    case Qt::Key_Backslash:
        return 226;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    default:
        return 0;
    }
}

} // namespace

int VirtualKeyOf(const QKeyEvent& event)
{
#ifdef Q_OS_WIN
    if (event.nativeVirtualKey() != 0) return static_cast<int>(event.nativeVirtualKey());
#else
    if (event.nativeScanCode() != 0) {
        const int vk = VirtualKeyFromX11Keycode(event.nativeScanCode());
        // A keycode that the table lacks gives 0 and falls through to the Qt key.
        if (vk != 0) return vk;
    }
#endif
    return VirtualKeyFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

KeyMessage KeyMessageOf(const QKeyEvent& event)
{
    KeyMessage message;
    const bool press = event.type() == QEvent::KeyPress;
    // The Alt key's own press and release stay plain key messages.
    const bool alt = event.modifiers().testFlag(Qt::AltModifier) && event.key() != Qt::Key_Alt;
    if (alt)
        message.message = press ? KeyMessage::kSysKeyDown : KeyMessage::kSysKeyUp;
    else
        message.message = press ? KeyMessage::kKeyDown : KeyMessage::kKeyUp;
    message.keyCode = VirtualKeyOf(event);
    message.keyData = 1; // repeat count
    if (press && event.isAutoRepeat()) message.keyData |= KeyMessage::kRepeatBit;
    // Releases carry bit 30 too, so IsRepeat() is true for them; check the message kind first.
    if (!press) message.keyData |= KeyMessage::kRepeatBit | (1u << 31);
    return message;
}

KeyMessage CQtKeyReader::Read(const QKeyEvent& event)
{
    KeyMessage message = KeyMessageOf(event);
    // The top bit keeps Qt keys apart from scan codes: without it Qt::Key_A (65) would match scan
    // code 65.
    const std::uint32_t key = event.nativeScanCode() != 0
                                  ? event.nativeScanCode()
                                  : 0x80000000u | static_cast<std::uint32_t>(event.key());
    int found = -1;
    for (int i = 0; i < m_downCount; ++i)
        if (m_down[static_cast<std::size_t>(i)] == key) found = i;
    if (event.type() == QEvent::KeyPress) {
        // With kMaxDown keys held, a further key is not recorded, and its repeats are marked only
        // if Qt flags them.
        if (found >= 0)
            message.keyData |= KeyMessage::kRepeatBit;
        else if (m_downCount < kMaxDown)
            m_down[static_cast<std::size_t>(m_downCount++)] = key;
    } else if (found >= 0) {
        // The last entry fills the gap, as order does not matter: releasing 10 from {10, 11, 12}
        // leaves {12, 11}.
        m_down[static_cast<std::size_t>(found)] = m_down[static_cast<std::size_t>(--m_downCount)];
    }
    return message;
}
