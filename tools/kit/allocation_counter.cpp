// The benchmark's allocation counter: glibc's allocator behind the names it
// takes over, and the callers told apart by their code's address range.
#include "tools/kit/allocation_counter.h"

#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// glibc's own allocator behind the names the counter takes over.
extern "C" void* __libc_malloc(size_t size);                 // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_calloc(size_t count, size_t size);   // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_realloc(void* pointer, size_t size); // NOLINT(bugprone-reserved-identifier)

// The loaded objects' address ranges, each with its caller kind: looked up
// by address in the hook, since dladdr itself would cost more than a frame's
// drawing. Anything loaded after the mapping counts as other.
struct CodeRange {
    uintptr_t start, end;
    AllocationCaller caller;
};

static constexpr int maxCodeRanges = 256;

static struct {
    CodeRange ranges[maxCodeRanges];
    int rangeCount;
    AllocationCounts counts;
} counter;

// Counting is per thread: only the show's thread draws.
static thread_local bool counting;

static AllocationCaller callerOfFile(const char* file) {
    if (file[0] == '\0' || std::strstr(file, "vantrel") != nullptr ||
        std::strstr(file, "libstdc++") != nullptr)
        return callerShow; // the program itself has an empty name
    if (std::strstr(file, "dri") != nullptr || std::strstr(file, "libGL") != nullptr ||
        std::strstr(file, "glapi") != nullptr || std::strstr(file, "LLVM") != nullptr)
        return callerGl;
    return callerOther;
}

static int noteCodeRanges(dl_phdr_info* info, size_t, void*) {
    for (int i = 0; i < info->dlpi_phnum && counter.rangeCount < maxCodeRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        counter.ranges[counter.rangeCount++] = {start, start + segment.p_memsz,
                                                callerOfFile(info->dlpi_name)};
    }
    return 0;
}

void mapAllocationCallers() {
    counter.rangeCount = 0;
    dl_iterate_phdr(noteCodeRanges, nullptr);
}

void startCountingAllocations() {
    counter.counts = AllocationCounts{};
    counting = true;
}

AllocationCounts stopCountingAllocations() {
    counting = false;
    return counter.counts;
}

static AllocationCaller callerOf(void* returnAddress) {
    auto address = reinterpret_cast<uintptr_t>(returnAddress);
    for (int i = 0; i < counter.rangeCount; ++i) {
        if (address >= counter.ranges[i].start && address < counter.ranges[i].end)
            return counter.ranges[i].caller;
    }
    return callerOther;
}

static void noteAllocation(void* returnAddress) {
    if (counting)
        counter.counts.byCaller[callerOf(returnAddress)]++;
}

extern "C" void* malloc(size_t size) {
    noteAllocation(__builtin_return_address(0));
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    noteAllocation(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size) {
    noteAllocation(__builtin_return_address(0));
    return __libc_realloc(pointer, size);
}
