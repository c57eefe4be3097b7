#pragma once
// The command keys of the main window, the document windows and the tool windows. Each row names
// the action that carries the key and says what it does; the windows give their actions these keys
// and the help pages' key tables are made from the same rows, so a page cannot tell another key
// than the window has. Keys that the windows' key handlers read themselves (the arrows, Enter,
// letters) are not actions and stay on the hand-written pages.

#include <QKeyCombination>
#include <QKeySequence>
#include <span>
#include <string_view>

struct SActionKey {
    const char* action; // the QAction's object name
    QKeyCombination key;
    const char* does; // the key table's text
};

struct SKeyMap {
    const char* window; // the name the help pages' markers use: <!-- keys window -->
    std::span<const SActionKey> keys;
};

std::span<const SActionKey> MainWindowKeys();
std::span<const SActionKey> SchematicKeys();
std::span<const SActionKey> TransientKeys();
std::span<const SActionKey> ACKeys();
std::span<const SActionKey> ComponentsKeys();
std::span<const SActionKey> VariablesKeys();
// Every window's map, in the order the help pages take them.
std::span<const SKeyMap> KeyMaps();

// A key that a window's key handler reads itself, by the name the help pages write it with
// ("Ctrl+Home", "Arrow keys"; "A to Z" stands for every letter).
struct SHandledKey {
    const char* key;
    const char* does;
};

struct SHandledKeyMap {
    const char* window; // the help pages' markers: <!-- handled window -->
    std::span<const SHandledKey> keys;
};

// The windows whose key handlers read keys of their own.
std::span<const SHandledKeyMap> HandledKeyMaps();

// The action's key in the map; empty when the action has none.
QKeySequence KeyOf(std::span<const SActionKey> keys, std::string_view action);
// The key as the help pages and menus write it ("Ctrl+S", "PgUp").
QString KeyText(QKeyCombination key);
