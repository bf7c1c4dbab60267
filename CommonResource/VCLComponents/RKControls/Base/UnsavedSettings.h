// The values a settings file refused to take, kept in memory so that the
// program goes on with them: reads answer them, and every later write or
// flush tries to store them again, in the order they were written.
#pragma once
#include "WinTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A write the file refused: where the value belongs and the system's reason.
struct TSettingsWriteFailure {
    std::u16string fileName;
    std::u16string section;
    std::u16string key;     // empty for the erase of a section
    DWORD systemError = 0;  // ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ...; 0 when the system gave none
};

class TUnsavedSettings {
public:
    // Told on the GUI thread or whichever thread wrote, outside the store's
    // lock, each time a value goes unsaved while every earlier one was saved.
    using TRefused = std::function<void(const TSettingsWriteFailure&)>;

    explicit TUnsavedSettings(TRefused onRefused) : onRefused_(std::move(onRefused)) {}
    TUnsavedSettings(const TUnsavedSettings&) = delete;
    TUnsavedSettings& operator=(const TUnsavedSettings&) = delete;

    // The same kind of store for another file: nothing unsaved, the same report.
    std::shared_ptr<TUnsavedSettings> Fresh() const { return std::make_shared<TUnsavedSettings>(onRefused_); }

    // Writes the value (value null: erases the section) and whatever is still
    // unsaved; what the file refuses stays here.
    void Write(const std::u16string& fileName, const std::u16string& section, const std::u16string* key,
               const std::u16string* value);
    // Tries once more to store what is unsaved; nobody is told of a refusal.
    void Retry(const std::u16string& fileName);

    // What is known here of a key: nothing (read the file), or its value, or
    // that it is gone (an erased section: the reader's default).
    enum class TKnown { No, Value, Gone };
    TKnown Find(const std::u16string& section, const std::u16string& key, std::u16string& value) const;
    bool Empty() const;

private:
    struct Change {
        std::u16string section;
        std::optional<std::u16string> key;  // none: the section is erased
        std::u16string value;
    };
    // Stores the changes in order up to the first refusal; true when all went in.
    bool StoreLocked(const std::u16string& fileName, TSettingsWriteFailure& failure);

    mutable std::mutex mutex_;
    std::vector<Change> changes_;
    TRefused onRefused_;
};
