// Runs a 32-bit Windows DLL inside this 64-bit process on Unicorn's x86 model: loaded as the
// Windows loader loads it, its exports called as a host built with Microsoft's compiler calls.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tovrin::dll_test {

class Pe32Emulator;

// The arguments of an imported function as the DLL pushed them, 4 bytes each.
class ImportCall {
  public:
    ImportCall(Pe32Emulator& emulator, std::uint32_t firstArgument)
        : emulator_(emulator), first_(firstArgument) {}
    std::uint32_t arg(int index) const;

  private:
    Pe32Emulator& emulator_;
    std::uint32_t first_;
};

// One import the test implements, either in the test (run: the result goes to EDX:EAX;
// stackBytes are what it pops, as a stdcall function does, or -1 for the C run time's cdecl
// functions, whose caller pops) or as guest code (code, at most Pe32Emulator::kStubSlot bytes), for
// the imports that call back into the DLL.
struct ImportStub {
    int stackBytes = -1;
    std::function<std::uint64_t(const ImportCall&)> run;
    std::vector<std::uint8_t> code;
};

// Exported data of a system DLL (msvcrt's variables): the bytes the import points at.
struct ImportData {
    std::vector<std::uint8_t> bytes;
};

class Pe32Emulator {
  public:
    // Guest address space: the image is placed at kImageBase (never the DLL's preferred base,
    // so every base relocation must be applied).
    static constexpr std::uint32_t kImageBase = 0x20000000;
    // Bytes of guest code an import stub may have.
    static constexpr std::uint32_t kStubSlot = 32;

    // Reads and maps the DLL, binds its imports (those without a stub to a trap that stops
    // the run and names them), sets up the thread block and static TLS. Nothing runs yet.
    explicit Pe32Emulator(const std::filesystem::path& dll);
    ~Pe32Emulator();
    Pe32Emulator(const Pe32Emulator&) = delete;
    Pe32Emulator& operator=(const Pe32Emulator&) = delete;

    // The first failure: a load error, a fault, an unimplemented import, a broken calling
    // convention. Empty while all is well; later calls do nothing once it is set.
    const std::string& error() const { return error_; }
    void fail(const std::string& why);

    // Imports: set before attach(); a name found in no import table is not an error.
    void defineImport(const std::string& name, ImportStub stub);
    void defineData(const std::string& name, ImportData data);
    // Binds the import table. Called once, after the stubs are defined.
    void bindImports();

    // TLS callbacks then the entry point with process attach; detach does the same with
    // process detach. Both check the calls as call() does.
    void attach();
    void detach();

    // Calls an export: args are the bytes pushed, the first argument at the lowest address;
    // the callee must pop exactly args.size() bytes. Returns EAX. Checks afterwards that ESP
    // is back, EBX, ESI, EDI and EBP hold what they held, the direction flag is clear and the
    // x87 stack is empty.
    std::uint32_t call(const std::string& exportName, std::span<const std::uint8_t> args);
    std::uint32_t exportAddress(const std::string& name) const;

    // Guest memory.
    std::uint32_t allocate(std::uint32_t bytes);  // zeroed; never reused
    void free(std::uint32_t address);             // fails the run unless allocated here
    void read(std::uint32_t address, void* out, std::size_t bytes);
    void write(std::uint32_t address, const void* in, std::size_t bytes);
    std::uint32_t readU32(std::uint32_t address);
    void writeU32(std::uint32_t address, std::uint32_t value);
    std::string readString(std::uint32_t address, std::size_t max = 4096);
    std::u16string readWideString(std::uint32_t address, std::size_t max = 4096);

    std::uint32_t threadBlock() const { return kTebAddress; }
    std::uint32_t imageBase() const { return kImageBase; }
    std::uint32_t imageSize() const { return imageSize_; }
    // Relocations applied at load (all of them 32-bit, all inside the image).
    std::size_t relocationCount() const { return relocations_; }

    // Page protection as Windows names it (PAGE_*).
    std::uint32_t protectPages(std::uint32_t address, std::uint32_t bytes, std::uint32_t winProt);
    std::uint32_t pageProtection(std::uint32_t address) const;

  private:
    static constexpr std::uint32_t kStubBase = 0x70000000;
    static constexpr std::uint32_t kStubArea = 0x10000;
    static constexpr std::uint32_t kReturnAddress = kStubBase + kStubArea - kStubSlot;
    static constexpr std::uint32_t kTebAddress = 0x7ffd0000;
    static constexpr std::uint32_t kPebAddress = 0x7ffdf000;
    static constexpr std::uint32_t kGdtAddress = 0x7ffe0000;
    static constexpr std::uint32_t kStackBase = 0x00200000;
    static constexpr std::uint32_t kStackSize = 0x00100000;
    static constexpr std::uint32_t kHeapBase = 0x40000000;
    static constexpr std::uint32_t kHeapSize = 0x04000000;

    struct Import {
        std::string dll;
        std::string name;
        std::uint32_t iat = 0;  // the slot the loader fills
    };

    void load(const std::filesystem::path& dll);
    void relocate(std::uint32_t delta, std::uint32_t rva, std::uint32_t size);
    void setUpThread();
    void setUpTls();
    void runInitializers(std::uint32_t reason);
    std::uint32_t callAddress(std::uint32_t address, const std::string& what,
                              std::span<const std::uint8_t> args);
    static void onInterrupt(uc_engine* uc, std::uint32_t number, void* self);
    void trap(std::uint32_t slot);

    uc_engine* uc_ = nullptr;
    std::string error_;
    std::vector<std::uint8_t> file_;
    std::uint32_t imageSize_ = 0;
    std::uint32_t entryPoint_ = 0;
    std::size_t relocations_ = 0;
    std::vector<Import> imports_;
    std::map<std::string, std::uint32_t> exports_;
    std::map<std::string, ImportStub> stubs_;
    std::map<std::string, ImportData> data_;
    std::vector<std::pair<std::string, const ImportStub*>> slots_;  // per stub slot
    std::map<std::uint32_t, std::uint32_t> pageProtection_;         // page -> PAGE_* value
    std::uint32_t tlsIndexAddress_ = 0;
    std::uint32_t tlsCallbacks_ = 0;  // VA of the callback array; 0 when none
    std::uint32_t tlsTemplate_ = 0, tlsTemplateEnd_ = 0, tlsZeroFill_ = 0;
    std::uint32_t heapNext_ = kHeapBase;
    std::map<std::uint32_t, std::uint32_t> heapBlocks_;  // address -> size
    uc_hook interruptHook_{};
    bool attached_ = false;
};

}  // namespace tovrin::dll_test
