/*
 * Keeps an ordered list of changes that still have to reach the INI file. Write appends its
 * change, then StoreLocked works from the front, drops what the file took and stops at the first
 * refusal. The newest change is therefore last, and Find searches backwards. One mutex guards the
 * list in all of this.
 */
#include "UnsavedSettings.h"

#include "WinProfile.h"
#include "WinSystem.h"
#include "WinText.h"

#include <algorithm>

void TUnsavedSettings::Write(const std::u16string& fileName, const std::u16string& section,
                             const std::u16string* key, const std::u16string* value)
{
    TSettingsWriteFailure failure;
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        const bool allSaved = changes_.empty();
        // A later change of the same key, or the erase of its section,
        // makes the earlier one moot.
        std::erase_if(changes_, [&](const Change& c) {
            return win::EqualsNoCase(c.section, section) &&
                   (!key || (c.key && win::EqualsNoCase(*c.key, *key)));
        });
        Change change{section, {}, {}};
        if (key) {
            change.key = *key;
            change.value = value ? *value : std::u16string();
        }
        changes_.push_back(std::move(change));
        // StoreLocked stands first in the condition because it must run every time. If two writes
        // in a row are refused, the first reports and the second stays silent, the list no longer
        // being empty when it began.
        tell = !StoreLocked(fileName, failure) && allSaved;
    }
    // Called after the mutex is released: it is not recursive, so a callback that reads or writes
    // settings would otherwise lock up.
    if (tell && onRefused_)
        onRefused_(failure);
}

void TUnsavedSettings::Retry(const std::u16string& fileName)
{
    std::lock_guard lock(mutex_);
    TSettingsWriteFailure failure;
    StoreLocked(fileName, failure);
}

bool TUnsavedSettings::StoreLocked(const std::u16string& fileName, TSettingsWriteFailure& failure)
{
    size_t stored = 0;
    for (; stored < changes_.size(); ++stored) {
        const Change& c = changes_[stored];
        // Clears any older error code, so that the failure cannot report one left by an earlier
        // call.
        SetLastError(0);
        const BOOL ok = c.key ? WritePrivateProfileStringW(c.section.c_str(), c.key->c_str(), c.value.c_str(),
                                                            fileName.c_str())
                              : WritePrivateProfileStringW(c.section.c_str(), nullptr, nullptr, fileName.c_str());
        if (!ok) {
            failure = {fileName, c.section, c.key.value_or(u""), GetLastError()};
            break;
        }
    }
    // With three changes and the second refused, stored is 1: the first goes, the other two wait
    // in order.
    changes_.erase(changes_.begin(), changes_.begin() + std::ptrdiff_t(stored));
    return changes_.empty();
}

TUnsavedSettings::TKnown TUnsavedSettings::Find(const std::u16string& section, const std::u16string& key,
                                                std::u16string& value) const
{
    std::lock_guard lock(mutex_);
    for (auto c = changes_.rbegin(); c != changes_.rend(); ++c) {
        if (!win::EqualsNoCase(c->section, section))
            continue;
        if (!c->key)
            return TKnown::Gone;
        if (win::EqualsNoCase(*c->key, key)) {
            value = c->value;
            return TKnown::Value;
        }
    }
    return TKnown::No;
}

bool TUnsavedSettings::Empty() const
{
    std::lock_guard lock(mutex_);
    return changes_.empty();
}
