// hold_at_call DLL FUNCTION N SIGNAL PROGRAM: runs PROGRAM as a debuggee and
// holds it at the Nth call of DLL's FUNCTION: the program stops there, the
// file SIGNAL is created, and the program goes on once SIGNAL is deleted.
// Ends with the program's exit code, or 255 when it cannot be run.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

namespace {

constexpr BYTE Breakpoint = 0xCC;
constexpr DWORD TrapFlag = 0x100;

// Where the function lies in the program: the same offset from its DLL's base
// as in this process.
std::uintptr_t OffsetInDll(const char* dll, const char* function) {
    const HMODULE module = LoadLibraryA(dll);
    if (module == nullptr) return 0;
    const auto address = reinterpret_cast<std::uintptr_t>(GetProcAddress(module, function));
    return address == 0 ? 0 : address - reinterpret_cast<std::uintptr_t>(module);
}

bool IsDll(const LOAD_DLL_DEBUG_INFO& loaded, const char* dll) {
    char path[MAX_PATH] = {};
    if (loaded.hFile == nullptr || GetFinalPathNameByHandleA(loaded.hFile, path, MAX_PATH, 0) == 0) return false;
    const char* name = std::strrchr(path, '\\');
    return name != nullptr && lstrcmpiA(name + 1, dll) == 0;
}

void PutByte(HANDLE process, std::uintptr_t address, BYTE byte) {
    WriteProcessMemory(process, reinterpret_cast<void*>(address), &byte, 1, nullptr);
    FlushInstructionCache(process, reinterpret_cast<void*>(address), 1);
}

// Changes the stopped thread's instruction pointer and trap flag.
void SetControl(DWORD threadId, std::uintptr_t instruction, bool trap) {
    const HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, threadId);
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread, &context);
#ifdef _WIN64
    context.Rip = instruction;
#else
    context.Eip = static_cast<DWORD>(instruction);
#endif
    context.EFlags = trap ? context.EFlags | TrapFlag : context.EFlags & ~TrapFlag;
    SetThreadContext(thread, &context);
    CloseHandle(thread);
}

void HoldUntilReleased(const char* signal) {
    CloseHandle(CreateFileA(signal, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    while (GetFileAttributesA(signal) != INVALID_FILE_ATTRIBUTES) Sleep(20);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 255;
    const char* dll = argv[1];
    const std::uintptr_t offset = OffsetInDll(dll, argv[2]);
    int callsLeft = std::atoi(argv[3]);
    const char* signal = argv[4];
    const char* program = argv[5];
    if (offset == 0 || callsLeft < 1) return 255;
    std::string commandLine = std::string("\"") + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &started))
        return 255;

    std::uintptr_t target = 0;
    BYTE original = 0;
    bool steppingOver = false;
    bool released = false;
    DWORD exitCode = 255;
    for (bool running = true; running;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, INFINITE)) break;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case LOAD_DLL_DEBUG_EVENT:
            if (target == 0 && IsDll(event.u.LoadDll, dll)) {
                target = reinterpret_cast<std::uintptr_t>(event.u.LoadDll.lpBaseOfDll) + offset;
                ReadProcessMemory(started.hProcess, reinterpret_cast<void*>(target), &original, 1, nullptr);
                PutByte(started.hProcess, target, Breakpoint);
            }
            if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            const auto at = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
            if (record.ExceptionCode == EXCEPTION_BREAKPOINT && target != 0 && at == target) {
                // Put the first byte back and run the call from its start;
                // an earlier call than the one to hold at steps over it and
                // sets the breakpoint again.
                steppingOver = --callsLeft > 0;
                PutByte(started.hProcess, target, original);
                SetControl(event.dwThreadId, target, steppingOver);
                if (callsLeft == 0) {
                    HoldUntilReleased(signal);
                    released = true;
                }
            } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && steppingOver) {
                steppingOver = false;
                PutByte(started.hProcess, target, Breakpoint);
                // Wine leaves the trap flag set after the step.
                SetControl(event.dwThreadId, at, false);
            } else if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            exitCode = event.u.ExitProcess.dwExitCode;
            running = false;
            break;
        default:
            break;
        }
        // Once released, the program runs on its own: under a debugger,
        // Wine's unwinding of the program's C++ exceptions fails. Detaching
        // lets the held event go, so the program never runs attached after
        // it, where a quick failure would meet the debugger.
        if (!released) {
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        } else {
            DebugSetProcessKillOnExit(FALSE);
            DebugActiveProcessStop(started.dwProcessId);
            WaitForSingleObject(started.hProcess, INFINITE);
            GetExitCodeProcess(started.hProcess, &exitCode);
            running = false;
        }
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(exitCode);
}
