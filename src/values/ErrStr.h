#pragma once
// The calling thread's error text: the evaluator, the number reader, the name
// and file helpers and the parameter texts write their message here and
// return false. Each thread has its own, so a worker's message never replaces
// the main thread's.

#include "platform/Text.h"

extern thread_local AnsiString m_global_errstr;
