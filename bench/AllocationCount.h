#pragma once
// Allocations made by the thread that switched counting on (InputBench.cpp
// replaces the global operator new for the whole benchmark program).
extern thread_local bool t_CountAllocations;
extern thread_local long t_Allocations;
// The bytes those allocations asked for.
extern thread_local long long t_AllocatedBytes;
// With t_CountFreedBytes on, the usable bytes of the blocks freed (what a
// container held, measured as it lets go).
extern thread_local bool t_CountFreedBytes;
extern thread_local long long t_FreedBytes;
