// The small classes every part of Reelpress uses: lists, streams, the
// worker thread base, the thread-safe queue and the counted singleton.
#pragma once
#include "RKLists.h"
#include "RKStreams.h"
#include "RKThread.h"
#include "Singleton.h"
#include "ThreadedQueue.h"
