// What every timeline window shares: colours, texts and the query callback.
#pragma once
#include "QZ_Timeline.h"

#include <QString>

namespace timeline {

// 0xAARRGGBB; an index never set has the dark theme's colour.
void SetColor(int index, uint32_t argb);
uint32_t Color(int index);
void SetText(int id, const QString& text);
QString Text(int id);
void SetQuery(TimelineQueryProc proc, void* user);
// The program's answer; 0 without a callback.
intptr_t Query(int code, intptr_t value, void* pointer);

} // namespace timeline
