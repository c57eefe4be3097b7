/*
 * Defines the error text, a separate string for each thread.
 */
#include "values/ErrStr.h"

thread_local AnsiString m_global_errstr;
