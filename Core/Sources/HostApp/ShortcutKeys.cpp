/*
 * Translates between Qt key presses and the stored key codes with their modifier bits. One table
 * serves both directions: fromKeyPress() searches it by Qt key and description() by stored code,
 * so a key added there can be both recorded and shown.
 */
#include "ShortcutKeys.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

// The modifier masks of the stored form.
constexpr int commandMask = 256;
constexpr int shiftMask = 512;
// Taken from KeyboardShortcut instead of repeated as a number, so the two cannot drift apart.
constexpr int optionMask = KeyboardShortcut::optionModifier;
constexpr int controlMask = 4096;

// One row of the key table: the stored code, the Qt key it stands for and the text shown to the
// user.
struct KeyEntry
{
    int code;
    Qt::Key key;
    const char16_t *text;
};

// The stored key codes of the keys a shortcut may use.
constexpr std::array keys{
    KeyEntry{0, Qt::Key_A, u"A"},      KeyEntry{1, Qt::Key_S, u"S"},         KeyEntry{2, Qt::Key_D, u"D"},
    KeyEntry{3, Qt::Key_F, u"F"},      KeyEntry{4, Qt::Key_H, u"H"},         KeyEntry{5, Qt::Key_G, u"G"},
    KeyEntry{6, Qt::Key_Z, u"Z"},      KeyEntry{7, Qt::Key_X, u"X"},         KeyEntry{8, Qt::Key_C, u"C"},
    KeyEntry{9, Qt::Key_V, u"V"},      KeyEntry{11, Qt::Key_B, u"B"},        KeyEntry{12, Qt::Key_Q, u"Q"},
    KeyEntry{13, Qt::Key_W, u"W"},     KeyEntry{14, Qt::Key_E, u"E"},        KeyEntry{15, Qt::Key_R, u"R"},
    KeyEntry{16, Qt::Key_Y, u"Y"},     KeyEntry{17, Qt::Key_T, u"T"},        KeyEntry{18, Qt::Key_1, u"1"},
    KeyEntry{19, Qt::Key_2, u"2"},     KeyEntry{20, Qt::Key_3, u"3"},        KeyEntry{21, Qt::Key_4, u"4"},
    KeyEntry{22, Qt::Key_6, u"6"},     KeyEntry{23, Qt::Key_5, u"5"},        KeyEntry{24, Qt::Key_Equal, u"="},
    KeyEntry{25, Qt::Key_9, u"9"},     KeyEntry{26, Qt::Key_7, u"7"},        KeyEntry{27, Qt::Key_Minus, u"-"},
    KeyEntry{28, Qt::Key_8, u"8"},     KeyEntry{29, Qt::Key_0, u"0"},        KeyEntry{30, Qt::Key_BracketRight, u"]"},
    KeyEntry{31, Qt::Key_O, u"O"},     KeyEntry{32, Qt::Key_U, u"U"},        KeyEntry{33, Qt::Key_BracketLeft, u"["},
    KeyEntry{34, Qt::Key_I, u"I"},     KeyEntry{35, Qt::Key_P, u"P"},        KeyEntry{36, Qt::Key_Return, u"↩"},
    KeyEntry{37, Qt::Key_L, u"L"},     KeyEntry{38, Qt::Key_J, u"J"},        KeyEntry{39, Qt::Key_Apostrophe, u"'"},
    KeyEntry{40, Qt::Key_K, u"K"},     KeyEntry{41, Qt::Key_Semicolon, u";"}, KeyEntry{42, Qt::Key_Backslash, u"\\"},
    KeyEntry{43, Qt::Key_Comma, u","}, KeyEntry{44, Qt::Key_Slash, u"/"},    KeyEntry{45, Qt::Key_N, u"N"},
    KeyEntry{46, Qt::Key_M, u"M"},     KeyEntry{47, Qt::Key_Period, u"."},   KeyEntry{48, Qt::Key_Tab, u"⇥"},
    KeyEntry{49, Qt::Key_Space, u"Space"}, KeyEntry{50, Qt::Key_QuoteLeft, u"`"},
};

// Ctrl and Super are the keys Qt reads as Control and Meta, which fromKeyPress stores as the control
// and command masks.
constexpr std::array<std::pair<int, const char16_t *>, 4> modifierNames{
    std::pair{controlMask, u"Ctrl"}, std::pair{optionMask, u"Alt"}, std::pair{shiftMask, u"Shift"}, std::pair{commandMask, u"Super"}};

} // namespace

QString ShortcutKeys::description(const std::optional<KeyboardShortcut> &shortcut)
{
    if (!shortcut)
        return QStringLiteral("⌥+\\");
    QStringList parts;
    // The names follow the order of modifierNames, not the order of pressing. Modifiers 4608 (4096
    // + 512) with key code 40 give "Ctrl+Shift+K".
    for (const auto &[mask, name] : modifierNames) {
        if (shortcut->modifiers & mask)
            parts.append(QString::fromUtf16(name));
    }
    // The fallback for a code the table lacks: 10 has no row, so it is shown as "#10".
    QString key = QStringLiteral("#%1").arg(shortcut->keyCode);
    // No two rows share a code, so running on after a match cannot replace the text found.
    for (const KeyEntry &entry : keys) {
        if (entry.code == shortcut->keyCode)
            key = QString::fromUtf16(entry.text);
    }
    parts.append(key);
    return parts.join(u'+');
}

bool ShortcutKeys::isModifierKey(int qtKey)
{
    // Judges the key alone, because a modifier pressed by itself arrives as a key press of its
    // own.
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

std::optional<KeyboardShortcut> ShortcutKeys::fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Built bit by bit from the four modifiers that have a stored form. Others that Qt reports,
    // such as the keypad flag, are dropped and do not count as a held modifier.
    int mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= controlMask;
    if (modifiers & Qt::AltModifier)
        mask |= optionMask;
    if (modifiers & Qt::ShiftModifier)
        mask |= shiftMask;
    if (modifiers & Qt::MetaModifier)
        mask |= commandMask;
    // Without this, a plain letter would become a shortcut. Shift alone is enough: Shift with A
    // gives code 0 and modifiers 512.
    if (mask == 0)
        return std::nullopt;
    // The reverse of description(): Ctrl+Shift+K finds the row of K and gives code 40 with
    // modifiers 4608.
    for (const KeyEntry &entry : keys) {
        if (entry.key == qtKey)
            return KeyboardShortcut{entry.code, mask};
    }
    return std::nullopt;
}
