#include "solver/PWL.h"

void CPWL::ClearPWL() {
    m_x = {};
    m_k = {};
    m_u = {};
    m_count = 0;
    m_base = 0;
    m_top = 0;
    m_built_text.clear();
}
