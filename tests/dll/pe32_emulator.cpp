// The PE32 loader and the checked export calls of the emulated DLL: what the Windows loader
// does for a DLL, on Unicorn's 32-bit x86 model.
#include "pe32_emulator.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tovrin::dll_test {
namespace {

constexpr std::uint32_t kPage = 0x1000;
constexpr std::uint32_t kDllProcessAttach = 1;
constexpr std::uint32_t kDllProcessDetach = 0;

// Register values a callee must keep; each distinct, so a swap shows too.
constexpr std::uint32_t kCalleeSaved[4] = {0xB0B0B0B1, 0x5151515A, 0xD1D1D1D2, 0xEBEBEBE3};
// Parallel to kCalleeSaved and kCalleeSavedNames: index i names the register that gets
// kCalleeSaved[i] before a call and is checked against it afterwards.
constexpr int kCalleeSavedIds[4] = {UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
constexpr const char* kCalleeSavedNames[4] = {"EBX", "ESI", "EDI", "EBP"};

std::string hex(std::uint64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// Rounds up to a multiple of `to`, which must be nonzero: roundUp(0x1234, 0x1000) is 0x2000, and
// an exact multiple stays as it is.
std::uint32_t roundUp(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// Little-endian reads from a host copy of the image.
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    // A read past the end yields 0 instead of reading out of range, so a truncated file fails the
    // signature and magic checks in load.
    if (at + 2 > b.size()) return 0;
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
std::string cString(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::string s;
    while (at < b.size() && b[at] != 0) s += static_cast<char>(b[at++]);
    return s;
}

// Windows PAGE_* value of a section's characteristics, and Unicorn's protection of it.
std::uint32_t sectionProtection(std::uint32_t characteristics) {
    // These are the section's execute, read and write bits: execute plus read gives 0x20
    // (PAGE_EXECUTE_READ), write alone gives 0x04, and no bits give 0x01 (no access).
    const bool x = (characteristics & 0x20000000) != 0;
    const bool r = (characteristics & 0x40000000) != 0;
    const bool w = (characteristics & 0x80000000) != 0;
    if (x) return w ? 0x40 : (r ? 0x20 : 0x10);
    if (w) return 0x04;
    return r ? 0x02 : 0x01;
}
std::uint32_t unicornProtection(std::uint32_t winProt) {
    // Only the low byte is looked at, so modifier bits above it are ignored; the copy-on-write
    // values 0x08 and 0x80 map as plain writable, and anything unlisted, 0x01 included, becomes no
    // access.
    switch (winProt & 0xff) {
        case 0x02:
            return UC_PROT_READ;
        case 0x04:
        case 0x08:
            return UC_PROT_READ | UC_PROT_WRITE;
        case 0x10:
            return UC_PROT_EXEC;
        case 0x20:
            return UC_PROT_READ | UC_PROT_EXEC;
        case 0x40:
        case 0x80:
            return UC_PROT_ALL;
        default:
            return UC_PROT_NONE;
    }
}

}  // namespace

std::uint32_t ImportCall::arg(int index) const {
    // Argument 0 lies at first_, just above the return address, and each later one 4 bytes higher,
    // so arg(2) reads first_ + 8; an unmapped address records a failure and gives 0.
    return emulator_.readU32(first_ + 4 * static_cast<std::uint32_t>(index));
}

Pe32Emulator::Pe32Emulator(const std::filesystem::path& dll) {
    // uc_ is cleared on failure so the destructor skips uc_close, and the set error_ makes every
    // later call return early.
    if (uc_open(UC_ARCH_X86, UC_MODE_32, &uc_) != UC_ERR_OK) {
        uc_ = nullptr;
        fail("the x86 emulator cannot start");
        return;
    }
    // load maps the heap that setUpTls allocates from, so it must come first; after a load error
    // nothing else is set up.
    load(dll);
    if (!error_.empty()) return;
    setUpThread();
    setUpTls();
    // Unicorn treats a begin above end (1, 0) as covering every address, so an interrupt anywhere
    // reaches onInterrupt.
    uc_hook_add(uc_, &interruptHook_, UC_HOOK_INTR, reinterpret_cast<void*>(&onInterrupt), this, 1,
                0);
}

Pe32Emulator::~Pe32Emulator() {
    if (uc_ != nullptr) uc_close(uc_);
}

void Pe32Emulator::fail(const std::string& why) {
    // Only the first failure is kept, so the reported error is the earliest cause.
    if (error_.empty()) error_ = why;
}

void Pe32Emulator::load(const std::filesystem::path& dll) {
    std::ifstream in(dll, std::ios::binary);
    if (!in) return fail("cannot read " + dll.string());
    file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The PE signature's offset, from the DOS header field at 0x3c.
    const std::uint32_t pe = u32(file_, 0x3c);
    if (u16(file_, 0) != 0x5a4d || u32(file_, pe) != 0x00004550) return fail("not a PE file");
    const std::uint32_t coff = pe + 4;
    if (u16(file_, coff) != 0x14c) return fail("not a 32-bit x86 image");
    if ((u16(file_, coff + 18) & 0x2000) == 0) return fail("not a DLL");
    const std::uint32_t opt = coff + 20;
    if (u16(file_, opt) != 0x10b) return fail("not a PE32 optional header");
    const std::uint32_t preferredBase = u32(file_, opt + 28);
    // At the preferred base the relocation delta would be zero and relocation would go untested,
    // so such a DLL is refused.
    if (preferredBase == kImageBase) return fail("the DLL prefers the emulator's own base");
    if ((u16(file_, opt + 70) & 0x0040) == 0)
        return fail("the DLL cannot be moved (no DYNAMIC_BASE)");
    entryPoint_ = u32(file_, opt + 16);
    imageSize_ = roundUp(u32(file_, opt + 56), kPage);
    const std::uint32_t headerBytes = u32(file_, opt + 60);
    // Gives (RVA, size) of data directory i; the directory array starts 96 bytes into the PE32
    // optional header.
    const auto directory = [&](int i) {
        return std::pair(u32(file_, opt + 96 + 8 * i), u32(file_, opt + 100 + 8 * i));
    };

    // The image as it will lie in memory, built here and then copied in whole.
    std::vector<std::uint8_t> image(imageSize_, 0);
    std::copy_n(file_.begin(), std::min<std::size_t>(headerBytes, file_.size()), image.begin());
    // The section table follows the optional header, whose length is stored in the COFF header.
    const std::uint32_t sections = opt + u16(file_, coff + 16);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> protections{{0, 0x02}};  // rva, PAGE_*
    for (std::uint32_t i = 0; i < u16(file_, coff + 2); ++i) {
        const std::uint32_t h = sections + 40 * i;
        const std::uint32_t rva = u32(file_, h + 12);
        const std::uint32_t virtualSize = u32(file_, h + 8);
        // Raw data longer than the virtual size is clipped; the rest of the virtual range stays
        // zero, as for uninitialised data.
        const std::uint32_t rawSize = std::min(u32(file_, h + 16), virtualSize);
        const std::uint32_t raw = u32(file_, h + 20);
        // Checked before copy_n, which would otherwise copy past the end of either buffer.
        if (rva + virtualSize > imageSize_ || raw + rawSize > file_.size()) {
            return fail("section " + std::to_string(i) + " lies outside the image or file");
        }
        std::copy_n(file_.begin() + raw, rawSize, image.begin() + rva);
        // Each section's PAGE_* value is recorded at its RVA; the headers at RVA 0 stay read-only.
        protections.emplace_back(rva, sectionProtection(u32(file_, h + 36)));
    }

    const auto [relocRva, relocSize] = directory(5);
    if (relocSize == 0) return fail("no base relocations: the DLL cannot be moved");
    // From here on file_ is the mapped image, so RVAs index it directly, and relocate patches this
    // copy before it reaches guest memory.
    file_.swap(image);  // from here on the reads below see the mapped image
    // The unsigned subtraction wraps modulo 2^32, so the addition in relocate still lands right: a
    // preferred base of 0x10000000 gives delta 0x10000000 and turns 0x10001234 into 0x20001234.
    relocate(kImageBase - preferredBase, relocRva, relocSize);
    if (!error_.empty()) return;

    // Exports by name.
    const auto [exportRva, exportSize] = directory(0);
    if (exportSize != 0) {
        // Export directory fields: the address table, name pointer table and name ordinal table,
        // all RVAs; the number of names is at offset 24.
        const std::uint32_t functions = u32(file_, exportRva + 28);
        const std::uint32_t names = u32(file_, exportRva + 32);
        const std::uint32_t ordinals = u32(file_, exportRva + 36);
        for (std::uint32_t i = 0; i < u32(file_, exportRva + 24); ++i) {
            const std::string name = cString(file_, u32(file_, names + 4 * i));
            const std::uint16_t ordinal = u16(file_, ordinals + 2 * i);
            // The ordinal read from the ordinal table indexes the address table directly; when a
            // name repeats, its last address wins.
            exports_[name] = kImageBase + u32(file_, functions + 4 * ordinal);
        }
    }
    // Imports: each slot of each import address table, bound later.
    const auto [importRva, importSize] = directory(1);
    // Import descriptors are 20 bytes each; the list ends at the first one whose name RVA is 0.
    for (std::uint32_t d = importRva; importSize != 0 && u32(file_, d + 12) != 0; d += 20) {
        const std::string dll = cString(file_, u32(file_, d + 12));
        // The lookup table keeps the names. When it is absent, the import address table is read
        // instead, which still holds them because nothing has been bound yet.
        const std::uint32_t lookup = u32(file_, d) != 0 ? u32(file_, d) : u32(file_, d + 16);
        for (std::uint32_t k = 0;; ++k) {
            const std::uint32_t thunk = u32(file_, lookup + 4 * k);
            if (thunk == 0) break;
            // A set high bit means import by ordinal, named "#" plus the low 16 bits; otherwise
            // the thunk is the RVA of a hint-name entry whose name follows a 2-byte hint.
            const std::string name = (thunk & 0x80000000) != 0
                                         ? "#" + std::to_string(thunk & 0xffff)
                                         : cString(file_, thunk + 2);
            imports_.push_back({dll, name, kImageBase + u32(file_, d + 16) + 4 * k});
        }
    }
    const auto [tlsRva, tlsSize] = directory(9);
    if (tlsSize != 0) {
        // These fields are virtual addresses, read after relocation, so any fixups the image
        // carries for them are already applied.
        tlsTemplate_ = u32(file_, tlsRva);
        tlsTemplateEnd_ = u32(file_, tlsRva + 4);
        tlsIndexAddress_ = u32(file_, tlsRva + 8);
        tlsCallbacks_ = u32(file_, tlsRva + 12);
        tlsZeroFill_ = u32(file_, tlsRva + 16);
    }

    // Into guest memory, then each section's protection on its pages.
    uc_mem_map(uc_, kImageBase, imageSize_, UC_PROT_ALL);
    uc_mem_write(uc_, kImageBase, file_.data(), file_.size());
    std::sort(protections.begin(), protections.end());
    for (std::size_t i = 0; i < protections.size(); ++i) {
        const std::uint32_t from = protections[i].first;
        // Each protection runs to the next recorded start, or to the image end for the last.
        // Example: a 0x20 section at 0x1000 and a 0x04 section at 0x5000 in a 0x8000 image give
        // 0-0x1000 read-only, 0x1000-0x5000 execute-read, 0x5000-0x8000 read-write.
        const std::uint32_t to = i + 1 < protections.size() ? protections[i + 1].first : imageSize_;
        protectPages(kImageBase + from, roundUp(to - from, kPage), protections[i].second);
    }

    // The area holds 0x10000 / 32 = 2048 stub slots; the last one holds kReturnAddress, which
    // leaves 2047 for imports.
    uc_mem_map(uc_, kStubBase, kStubArea, UC_PROT_READ | UC_PROT_EXEC);
    const std::uint8_t halt = 0xf4;
    // callAddress passes kReturnAddress as Unicorn's stop address, so a return there ends the run
    // before this hlt executes.
    uc_mem_write(uc_, kReturnAddress, &halt, 1);
    uc_mem_map(uc_, kStackBase, kStackSize, UC_PROT_READ | UC_PROT_WRITE);
    uc_mem_map(uc_, kHeapBase, kHeapSize, UC_PROT_READ | UC_PROT_WRITE);
}

void Pe32Emulator::relocate(std::uint32_t delta, std::uint32_t rva, std::uint32_t size) {
    // Each block begins with an 8-byte header (page RVA, block size), followed by 2-byte entries.
    for (std::uint32_t block = rva; block + 8 <= rva + size;) {
        const std::uint32_t page = u32(file_, block);
        const std::uint32_t blockSize = u32(file_, block + 4);
        // A size under 8 would stall the walk, and a block running past the directory would read
        // other data, so either one fails the load.
        if (blockSize < 8 || block + blockSize > rva + size) {
            return fail("relocation block at " + hex(block) + " has a bad size");
        }
        for (std::uint32_t e = block + 8; e + 2 <= block + blockSize; e += 2) {
            const std::uint16_t entry = u16(file_, e);
            // The high 4 bits are the type and the low 12 the offset in the page: entry 0x3010 is
            // type 3 at page + 0x10.
            const int type = entry >> 12;
            if (type == 0) continue;  // padding
            const std::uint32_t at = page + (entry & 0xfff);
            // Only type 3, a full 32-bit address, is applied; any other type that is not padding
            // fails the load.
            if (type != 3)
                return fail("relocation of type " + std::to_string(type) + " at " + hex(at));
            if (at + 4 > imageSize_) return fail("relocation outside the image at " + hex(at));
            const std::uint32_t value = u32(file_, at) + delta;
            // A 32-bit address in the image points into it (or just past its end).
            if (value < kImageBase || value > kImageBase + imageSize_) {
                return fail("relocated address " + hex(value) + " at rva " + hex(at) +
                            " points outside the image");
            }
            std::memcpy(&file_[at], &value, 4);
            ++relocations_;
        }
        block += blockSize;
    }
}

void Pe32Emulator::setUpThread() {
    // The thread block behind FS: a data segment of one page. Loading a segment register
    // makes the emulator read the stack's width from SS as well, so SS gets a flat 32-bit
    // segment of its own.
    uc_mem_map(uc_, kTebAddress, kPage, UC_PROT_READ | UC_PROT_WRITE);
    uc_mem_map(uc_, kPebAddress, kPage, UC_PROT_READ | UC_PROT_WRITE);
    uc_mem_map(uc_, kGdtAddress, kPage, UC_PROT_READ | UC_PROT_WRITE);
    // Descriptor 1 has its base split across the descriptor's base bytes so that FS:0 is
    // kTebAddress; descriptor 2 is flat for SS.
    const std::uint8_t gdt[24] = {
        0, 0, 0, 0, 0, 0, 0, 0,  // the null descriptor
        // FS: the thread block, byte-granular limit 0xfff, present, DPL 3, read-write
        0xff, 0x0f, kTebAddress & 0xff, (kTebAddress >> 8) & 0xff, (kTebAddress >> 16) & 0xff, 0xf2,
        0x40, kTebAddress >> 24,
        // SS: base 0, 4 GiB, present, DPL 0, read-write, 32-bit
        0xff, 0xff, 0, 0, 0, 0x92, 0xcf, 0};
    uc_mem_write(uc_, kGdtAddress, gdt, sizeof gdt);
    uc_x86_mmr gdtr{};
    gdtr.base = kGdtAddress;
    gdtr.limit = sizeof gdt - 1;
    uc_reg_write(uc_, UC_X86_REG_GDTR, &gdtr);
    // A selector is the index shifted left by 3, or-ed with the privilege level: SS takes
    // descriptor 2 at level 0 and FS descriptor 1 at level 3, each matching its descriptor's DPL.
    const std::uint32_t ss = 2 << 3;
    const std::uint32_t fs = (1 << 3) | 3;
    // The GDTR is written first because loading a selector reads its descriptor from that table.
    if (uc_reg_write(uc_, UC_X86_REG_SS, &ss) != UC_ERR_OK ||
        uc_reg_write(uc_, UC_X86_REG_FS, &fs) != UC_ERR_OK) {
        return fail("cannot load the segment registers");
    }

    writeU32(kTebAddress + 0x00, 0xffffffff);               // no SEH frame
    writeU32(kTebAddress + 0x04, kStackBase + kStackSize);  // stack top
    writeU32(kTebAddress + 0x08, kStackBase);               // stack limit
    writeU32(kTebAddress + 0x18, kTebAddress);              // its own linear address
    writeU32(kTebAddress + 0x20, 0x1000);                   // process id
    writeU32(kTebAddress + 0x24, 0x1004);                   // thread id
    writeU32(kTebAddress + 0x30, kPebAddress);
    // The FPU as Windows starts a thread: 53-bit precision, all exceptions masked, the
    // register stack empty.
    const std::uint32_t controlWord = 0x27f, emptyTags = 0xffff;
    uc_reg_write(uc_, UC_X86_REG_FPCW, &controlWord);
    uc_reg_write(uc_, UC_X86_REG_FPTAG, &emptyTags);
}

void Pe32Emulator::setUpTls() {
    if (tlsIndexAddress_ == 0) return;
    // Static TLS: slot 0 of the thread's array holds this module's copy of the template.
    const std::uint32_t templateBytes = tlsTemplateEnd_ - tlsTemplate_;
    // allocate zeroes the block, so the zero-fill bytes after the copied template need no write.
    const std::uint32_t block = allocate(templateBytes + tlsZeroFill_ + 16);
    std::vector<std::uint8_t> bytes(templateBytes);
    read(tlsTemplate_, bytes.data(), bytes.size());
    write(block, bytes.data(), bytes.size());
    const std::uint32_t array = allocate(16);
    writeU32(array, block);
    // The TLS array pointer that compiled code reads through FS:0x2c to find its slot.
    writeU32(kTebAddress + 0x2c, array);
    // The DLL's index variable gets 0, which selects slot 0 of the array.
    writeU32(tlsIndexAddress_, 0);
}

void Pe32Emulator::defineImport(const std::string& name, ImportStub stub) {
    // A later definition under the same name replaces the earlier one; matching uses the import
    // name alone, whatever DLL it comes from.
    stubs_[name] = std::move(stub);
}

void Pe32Emulator::defineData(const std::string& name, ImportData data) {
    data_[name] = std::move(data);
}

void Pe32Emulator::bindImports() {
    if (!error_.empty()) return;
    for (const Import& i : imports_) {
        std::uint32_t target;
        // A data definition wins over a stub of the same name: the IAT slot then points at a heap
        // copy of the bytes, not at code.
        if (const auto d = data_.find(i.name); d != data_.end()) {
            target = allocate(static_cast<std::uint32_t>(d->second.bytes.size()));
            write(target, d->second.bytes.data(), d->second.bytes.size());
        } else {
            const auto s = stubs_.find(i.name);
            const ImportStub* stub = s != stubs_.end() ? &s->second : nullptr;
            // Each code import takes the next slot, and its index here equals its index in slots_,
            // which trap uses to find the stub.
            target = kStubBase + kStubSlot * static_cast<std::uint32_t>(slots_.size());
            // Reaching kReturnAddress would overwrite the reserved return byte.
            if (target >= kReturnAddress) return fail("too many imports for the stub area");
            slots_.emplace_back(i.dll + "!" + i.name, stub);
            // By default the int3 hands the call to onInterrupt, which runs stub->run or fails,
            // and the return that follows resumes the DLL.
            std::vector<std::uint8_t> code{0xcc};  // int3: the test's implementation or a trap
            if (stub != nullptr && !stub->code.empty()) {
                code = stub->code;
            } else if (stub != nullptr && stub->stackBytes > 0) {
                // ret N pops the return address plus N argument bytes as a stdcall callee does:
                // stackBytes 8 gives c2 08 00. With -1 or 0 a plain ret leaves the cleanup to the
                // caller.
                code.insert(code.end(), {0xc2, static_cast<std::uint8_t>(stub->stackBytes), 0});
            } else {
                code.push_back(0xc3);
            }
            if (code.size() > kStubSlot) return fail(i.name + ": stub code too long");
            uc_mem_write(uc_, target, code.data(), code.size());
        }
        // The import address table is read-only in some images: written as the loader does,
        // before protections matter to the DLL.
        uc_mem_write(uc_, i.iat, &target, 4);
    }
}

void Pe32Emulator::onInterrupt(uc_engine* uc, std::uint32_t number, void* self) {
    auto& e = *static_cast<Pe32Emulator*>(self);
    std::uint32_t eip = 0;
    uc_reg_read(uc, UC_X86_REG_EIP, &eip);
    // Only an int3 inside the stub area counts as an import call; any other interrupt, or an int3
    // in the DLL's own code, stops the run as a failure.
    if (number != 3 || eip < kStubBase || eip >= kReturnAddress) {
        e.fail("interrupt " + std::to_string(number) + " at " + hex(eip));
        uc_emu_stop(uc);
        return;
    }
    // Whether EIP points at the int3 or just past it, it lies in the same slot, so the division
    // gives the slot index.
    e.trap((eip - kStubBase) / kStubSlot);
}

void Pe32Emulator::trap(std::uint32_t slot) {
    const auto& [name, stub] = slots_.at(slot);
    if (stub == nullptr || !stub->run) {
        fail("the DLL called " + name + ", which the test does not implement");
        uc_emu_stop(uc_);
        return;
    }
    std::uint32_t esp = 0;
    uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
    // At the int3, ESP points at the return address pushed by the DLL's call, so the arguments
    // start 4 bytes above it.
    const std::uint64_t result = stub->run(ImportCall(*this, esp + 4));
    // A failure raised inside run, for example by free or an unmapped read, stops emulation
    // instead of returning to the DLL.
    if (!error_.empty()) {
        uc_emu_stop(uc_);
        return;
    }
    // The 64-bit result is split as 32-bit code returns it: the low half in EAX, the high half in
    // EDX.
    const std::uint32_t eax = static_cast<std::uint32_t>(result);
    const std::uint32_t edx = static_cast<std::uint32_t>(result >> 32);
    uc_reg_write(uc_, UC_X86_REG_EAX, &eax);
    uc_reg_write(uc_, UC_X86_REG_EDX, &edx);
}

std::uint32_t Pe32Emulator::callAddress(std::uint32_t address, const std::string& what,
                                        std::span<const std::uint8_t> args) {
    if (!error_.empty()) return 0;
    // The caller's frame: arguments, then the return address, below a fixed stack top.
    const std::uint32_t top = kStackBase + kStackSize - 0x100;
    const std::uint32_t argBytes = static_cast<std::uint32_t>(args.size());
    write(top - argBytes, args.data(), args.size());
    // Example: 12 argument bytes lie at top-12..top and the return address at top-16; a callee
    // that pops exactly 12 bytes leaves ESP at top after its ret.
    const std::uint32_t entryEsp = top - argBytes - 4;
    writeU32(entryEsp, kReturnAddress);
    uc_reg_write(uc_, UC_X86_REG_ESP, &entryEsp);
    for (int i = 0; i < 4; ++i) uc_reg_write(uc_, kCalleeSavedIds[i], &kCalleeSaved[i]);
    const std::uint32_t flags = 0x202;  // interrupts on, direction flag clear
    uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);

    // The run ends when EIP reaches kReturnAddress, which happens when the callee returns through
    // the address stored at entryEsp; no timeout or instruction limit is set.
    const uc_err err = uc_emu_start(uc_, address, kReturnAddress, 0, 0);
    std::uint32_t eip = 0, esp = 0, eax = 0;
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
    uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
    uc_reg_read(uc_, UC_X86_REG_EAX, &eax);
    if (!error_.empty()) {
        // A failure from a stub or the hook during this run gets the call's description as a
        // prefix; it is assigned directly because fail would keep the text without it.
        error_ = what + ": " + error_;
        return 0;
    }
    if (err != UC_ERR_OK) {
        fail(what + ": " + uc_strerror(err) + " at " + hex(eip) + " (ESP " + hex(esp) + ")");
        return 0;
    }
    if (eip != kReturnAddress) {
        fail(what + ": stopped at " + hex(eip) + " instead of returning");
        return 0;
    }
    if (esp != top) {
        // The bytes popped beyond the return address: a cdecl callee given 12 bytes returns with
        // ESP at top-12, which gives 0.
        const std::int64_t popped = static_cast<std::int64_t>(esp) - entryEsp - 4;
        fail(what + " popped " + std::to_string(popped) +
             " bytes of arguments; its caller pushed " + std::to_string(argBytes));
    }
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = 0;
        uc_reg_read(uc_, kCalleeSavedIds[i], &v);
        if (v != kCalleeSaved[i]) {
            fail(what + " changed " + kCalleeSavedNames[i] + " (" + hex(kCalleeSaved[i]) + " -> " +
                 hex(v) + ")");
        }
    }
    std::uint32_t eflags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
    if ((eflags & 0x400) != 0) fail(what + " returned with the direction flag set");
    std::uint32_t status = 0, tags = 0;
    uc_reg_read(uc_, UC_X86_REG_FPSW, &status);
    uc_reg_read(uc_, UC_X86_REG_FPTAG, &tags);
    // Bits 11-13 of the status word are the x87 stack top, and a tag word of 0xffff marks all
    // eight registers empty; anything else means values were left behind.
    if (((status >> 11) & 7) != 0 || (tags & 0xffff) != 0xffff) {
        fail(what + " left the x87 stack unbalanced (top " + std::to_string((status >> 11) & 7) +
             ", tags " + hex(tags & 0xffff) + ")");
    }
    // EAX is returned even when a check above failed; the caller sees those failures through
    // error().
    return eax;
}

std::uint32_t Pe32Emulator::exportAddress(const std::string& name) const {
    const auto e = exports_.find(name);
    // 0 stands for "not exported"; every real export is kImageBase plus an RVA, so it is nonzero.
    return e != exports_.end() ? e->second : 0;
}

std::uint32_t Pe32Emulator::call(const std::string& exportName,
                                 std::span<const std::uint8_t> args) {
    const std::uint32_t address = exportAddress(exportName);
    if (address == 0) {
        fail("no export " + exportName);
        return 0;
    }
    return callAddress(address, exportName, args);
}

void Pe32Emulator::runInitializers(std::uint32_t reason) {
    const char* const when = reason == kDllProcessAttach ? "process attach" : "process detach";
    // The entry point's three arguments, 12 bytes that each callee must pop as a stdcall function
    // does.
    std::uint32_t args[3] = {kImageBase, reason, 0};  // module, reason, reserved (dynamic load)
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(args), 12);
    // The callback list is zero-terminated; tlsCallbacks_ of 0 means the image has none.
    for (std::uint32_t i = 0; tlsCallbacks_ != 0; ++i) {
        const std::uint32_t callback = readU32(tlsCallbacks_ + 4 * i);
        if (callback == 0) break;
        // Once a call fails, later callAddress calls return at once, so the remaining callbacks
        // and the entry point are skipped.
        callAddress(callback, std::string("TLS callback ") + std::to_string(i) + " (" + when + ")",
                    bytes);
    }
    const std::uint32_t result =
        callAddress(kImageBase + entryPoint_, std::string("entry point (") + when + ")", bytes);
    // A zero return on attach is the entry point's refusal; on detach the result is ignored.
    if (reason == kDllProcessAttach && error_.empty() && result == 0) {
        fail("the entry point refused the process attach");
    }
}

void Pe32Emulator::attach() {
    runInitializers(kDllProcessAttach);
    // detach runs the initializers only after an attach that did not fail.
    attached_ = error_.empty();
}

void Pe32Emulator::detach() {
    if (attached_) runInitializers(kDllProcessDetach);
    attached_ = false;
}

std::uint32_t Pe32Emulator::allocate(std::uint32_t bytes) {
    // Sizes round up to 16 bytes with a minimum of 1, so allocate(0) and allocate(1) take 16 bytes
    // and allocate(20) takes 32.
    const std::uint32_t size = roundUp(std::max<std::uint32_t>(bytes, 1), 16);
    if (heapNext_ + size > kHeapBase + kHeapSize) {
        fail("guest heap exhausted");
        return 0;
    }
    const std::uint32_t address = heapNext_;
    heapNext_ += size;
    // The requested size is recorded, not the rounded one; the address range is never handed out
    // again, and free only drops this record.
    heapBlocks_[address] = bytes;
    const std::vector<std::uint8_t> zeros(size, 0);
    write(address, zeros.data(), zeros.size());
    return address;
}

void Pe32Emulator::free(std::uint32_t address) {
    // free(0) does nothing; a second free of the same address, or of an address that allocate
    // never returned, fails.
    if (address != 0 && heapBlocks_.erase(address) == 0) {
        fail("free of " + hex(address) + ", which is no heap block");
    }
}

void Pe32Emulator::read(std::uint32_t address, void* out, std::size_t bytes) {
    if (uc_mem_read(uc_, address, out, bytes) != UC_ERR_OK) {
        // The buffer is zeroed on failure, so callers get 0 values, and readString and
        // readWideString stop at an unmapped address.
        std::memset(out, 0, bytes);
        fail("read of " + std::to_string(bytes) + " bytes at unmapped " + hex(address));
    }
}

void Pe32Emulator::write(std::uint32_t address, const void* in, std::size_t bytes) {
    if (bytes != 0 && uc_mem_write(uc_, address, in, bytes) != UC_ERR_OK) {
        fail("write of " + std::to_string(bytes) + " bytes at unmapped " + hex(address));
    }
}

std::uint32_t Pe32Emulator::readU32(std::uint32_t address) {
    std::uint32_t v = 0;
    read(address, &v, 4);
    return v;
}

void Pe32Emulator::writeU32(std::uint32_t address, std::uint32_t value) {
    write(address, &value, 4);
}

std::string Pe32Emulator::readString(std::uint32_t address, std::size_t max) {
    std::string s;
    // Reads one byte at a time until a NUL, which is left out of the result, or until max
    // characters.
    for (char c; s.size() < max; s += c) {
        read(address + static_cast<std::uint32_t>(s.size()), &c, 1);
        if (c == 0) break;
    }
    return s;
}

std::u16string Pe32Emulator::readWideString(std::uint32_t address, std::size_t max) {
    std::u16string s;
    for (char16_t c; s.size() < max; s += c) {
        // Works like readString in 2-byte units, so character n is read at address + 2*n.
        read(address + 2 * static_cast<std::uint32_t>(s.size()), &c, 2);
        if (c == 0) break;
    }
    return s;
}

std::uint32_t Pe32Emulator::protectPages(std::uint32_t address, std::uint32_t bytes,
                                         std::uint32_t winProt) {
    // The start rounds down and the end up to whole pages: address 0x20001234 with 0x10 bytes
    // covers just the page at 0x20001000.
    const std::uint32_t first = address / kPage * kPage;
    const std::uint32_t end = roundUp(address + bytes, kPage);
    // Only the first page's old protection is returned.
    const std::uint32_t old = pageProtection(first);
    if (uc_mem_protect(uc_, first, end - first, unicornProtection(winProt)) != UC_ERR_OK) {
        fail("cannot protect " + hex(first) + "+" + hex(end - first));
        return 0;
    }
    // Each page in the range records the Windows value, so pageProtection reports that value and
    // not Unicorn's flags.
    for (std::uint32_t p = first; p < end; p += kPage) pageProtection_[p] = winProt;
    return old;
}

std::uint32_t Pe32Emulator::pageProtection(std::uint32_t address) const {
    const auto p = pageProtection_.find(address / kPage * kPage);
    // Pages never set here, such as the stack and heap, report read-write.
    return p != pageProtection_.end() ? p->second : 0x04;  // stack, heap: read-write
}

}  // namespace tovrin::dll_test
