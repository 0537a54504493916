// Typing an API key into the control window: the three key fields, the focused field and its typed text,
// pasting, saving into the protected key store, and the last test result of each key. The typed text is
// never shown, logged or written anywhere but the protected store; the window shows keyMask of it.
// Typing, pasting and saving run on the GUI thread; the test results are shared with the test tasks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

struct KeyField {
  std::string storage;  // the protected key's name
  std::string display;
};
// Fields 1..3 (the API key providers' table); none for any other number.
std::optional<KeyField> keyField(int field);

// The focused text field of the control window: 1..3 a key field, 9 the city field, 0 none. Shared by the
// key fields and the city field; GUI thread only.
int& keyMode();
// The text typed so far into the focused key field (GUI thread only).
std::string& typedKey();

// "key set (hidden)" for a non-empty text, else "".
std::string keyMask(std::string_view typed);

// The key found in a pasted text: the first non-blank line, trimmed, without one leading "Bearer ", only
// ASCII 33..126 other than quotes, at most 300 bytes; "" when none.
std::string cleanPastedKey(std::string_view clip);

// The operation that stores a key (name, text); an empty text removes it.
using KeySaveFn = std::function<Status(std::string_view name, std::string_view text)>;
// Stores text as field's key and logs what happened; true when saved or cleared.
bool saveKeyField(int field, std::string_view text, const KeySaveFn& save);
// Closes the focused key field and stores its typed text (emptied either way).
void saveTypedKey(const KeySaveFn& save);
// saveTypedKey when a key field is focused and its text is not blank.
void savePendingKey(const KeySaveFn& save);
// The clipboard's key replaces the typed text, or the typed text stays and the no-key line is logged.
void pasteKeyFromClipboard(const std::function<std::string()>& clipboard);
// One typed character for the focused key field: 8 deletes, 13 or 27 saves, 22 pastes, 32..126 append
// (at most 300).
void typeAPIKey(int ch, const KeySaveFn& save, const std::function<std::string()>& clipboard);

// The last test result of a key by its storage name (any thread).
void keyTestStore(const std::string& storage, const std::string& result);
std::optional<std::string> keyTestResult(const std::string& storage);

// Fresh state (tests).
void resetKeyEntryForTesting();

}  // namespace lw
