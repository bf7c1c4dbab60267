// Everything platform/win offers.
#pragma once
#include "WinMessages.h"
#include "WinProcess.h"
#include "WinProfile.h"
#include "WinSharedMemory.h"
#include "WinSync.h"
#include "WinSystem.h"
#include "WinText.h"
#include "WinTypes.h"
