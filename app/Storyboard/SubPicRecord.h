// The sub-picture record of a timeline clip (its subtitle settings): 332
// bytes, the same bytes as the project file's SubPicInfo block, so one record
// shape serves both.
#pragma once
#include "ProjectRecords.h"
#include "QZ_Timeline.h"

using SubPicRecord = ClipSubPicInfo;

static_assert(sizeof(SubPicRecord) == kSubPicRecordSize);
static_assert(offsetof(SubPicRecord, bSubTitle) == 0);
static_assert(offsetof(SubPicRecord, uSubPicID) == 4);
static_assert(offsetof(SubPicRecord, bUseDefaultStyle) == 8);
static_assert(offsetof(SubPicRecord, szFontName) == 12);
static_assert(offsetof(SubPicRecord, nFontSize) == 268);
static_assert(offsetof(SubPicRecord, uStyle) == 272);
static_assert(offsetof(SubPicRecord, Color) == 276);
static_assert(offsetof(SubPicRecord, bShadow) == 280);
static_assert(offsetof(SubPicRecord, crColor) == 284);
static_assert(offsetof(SubPicRecord, nXOffset) == 288);
static_assert(offsetof(SubPicRecord, nYOffset) == 292);
static_assert(offsetof(SubPicRecord, nOpacity) == 296);
static_assert(offsetof(SubPicRecord, nBlurSize) == 300);
static_assert(offsetof(SubPicRecord, nHalation) == 304);
static_assert(offsetof(SubPicRecord, crHalation) == 308);
static_assert(offsetof(SubPicRecord, nAngle) == 312);
static_assert(offsetof(SubPicRecord, nLeftTopX) == 316);
static_assert(offsetof(SubPicRecord, nLeftTopY) == 320);
static_assert(offsetof(SubPicRecord, nSubTitleTrans) == 324);
static_assert(offsetof(SubPicRecord, nSubTitleIdx) == 328);

// "On" as the program writes it into the record's flag words.
constexpr int32_t kRecordTrue = -1;
