/*
 * Holds one table of colours, texts and a query callback for the whole process, built at the first
 * access and shared by the timeline windows. Reads and writes go through the table's own lock,
 * apart from the engine lock; storing a value repaints nothing, so a window shows it at its next
 * paint.
 */
#include "TimelineSettings.h"

#include <QHash>

#include <map>
#include <mutex>

namespace timeline {

namespace {

struct Settings {
    std::mutex lock;
    std::map<int, uint32_t> colors = {
        {kColorBackground, 0xFF2B2F36},  {kColorText, 0xFFE6E9EE},       {kColorSelection, 0xFF4C8DF6},
        {kColorRuler, 0xFF23272D},       {kColorRulerText, 0xFF9AA3AE},  {kColorClip, 0xFF3A404A},
        {kColorTransition, 0xFF4E5868},  {kColorPicturePlaceholder, 0xFF1E2126},
        {kColorDropMark, 0xFF4C8DF6},
    };
    QHash<int, QString> texts;
    TimelineQueryProc query = nullptr;
    void* queryUser = nullptr;
};

Settings& Shared()
{
    static Settings settings;
    return settings;
}

} // namespace

void SetColor(int index, uint32_t argb)
{
    std::lock_guard g(Shared().lock);
    Shared().colors[index] = argb;
}

uint32_t Color(int index)
{
    std::lock_guard g(Shared().lock);
    auto it = Shared().colors.find(index);
    // An index neither preset nor stored reads as opaque black.
    return it == Shared().colors.end() ? 0xFF000000 : it->second;
}

void SetText(int id, const QString& text)
{
    std::lock_guard g(Shared().lock);
    Shared().texts[id] = text;
}

QString Text(int id)
{
    std::lock_guard g(Shared().lock);
    return Shared().texts.value(id);
}

void SetQuery(TimelineQueryProc proc, void* user)
{
    std::lock_guard g(Shared().lock);
    Shared().query = proc;
    Shared().queryUser = user;
}

intptr_t Query(int code, intptr_t value, void* pointer)
{
    // Copied together, so the callback and its user pointer come from the same SetQuery. The call
    // runs unlocked: the callback may use SetColor or SetText, and this mutex is not recursive.
    TimelineQueryProc proc;
    void* user;
    {
        std::lock_guard g(Shared().lock);
        proc = Shared().query;
        user = Shared().queryUser;
    }
    return proc ? proc(user, code, value, pointer) : 0;
}

} // namespace timeline
