#pragma once

// Allocations made by the thread that switched counting on (the replacement
// operator new lives in InputBench.cpp; one per program).
extern thread_local bool t_CountAllocations;
extern thread_local long t_Allocations;
