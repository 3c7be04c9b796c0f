"""Finding and loading the two libraries by each system's names.

The library (libplumb) needs its platform layer (libplumb_platform), which is
loaded first, from the same directory, so that the library's own reference to
it finds the one already in the process. The names carry the boundary's
major version:

    Linux and other ELF systems   libplumb.so.1      libplumb_platform.so.1
    macOS                         libplumb.1.dylib   libplumb_platform.1.dylib
    Windows                       libplumb-1.dll     libplumb_platform-1.dll

(and, in a build tree, the development names libplumb.so and libplumb.dylib).
Nothing here opens the process itself (ctypes.CDLL(None), which Windows has
not): the file a library came from is asked of the system by the library's
own handle or one of its addresses.

Every system function this module uses comes in through a `System`, so that
its logic is tested for each system on any one of them.
"""
import ctypes
import ctypes.util
import os
import sys

MAJOR = 1


def names(system, library="plumb"):
    """The file names of a library on a system ("Linux", "Darwin", "Windows"),
    in the order they are tried."""
    if system == "Windows":
        return [f"lib{library}-{MAJOR}.dll"]
    if system == "Darwin":
        return [f"lib{library}.{MAJOR}.dylib", f"lib{library}.dylib"]
    return [f"lib{library}.so.{MAJOR}", f"lib{library}.so"]


class System:
    """The running system's: its name, files and loader, and the libraries
    loaded through it."""

    def __init__(self):
        self.name = {"win32": "Windows", "darwin": "Darwin"}.get(sys.platform, "Linux")
        self.loaded = []
        self._dll_directories = []

    def exists(self, path):
        return os.path.exists(path)

    def load(self, path, shared):
        """A library by path or by name; `shared`: its names serve the
        libraries loaded after it (RTLD_GLOBAL; Windows shares them anyway)."""
        if self.name == "Windows":
            if os.path.isabs(path) and hasattr(os, "add_dll_directory"):
                # The DLL's own dependencies (the platform layer) from its directory.
                self._dll_directories.append(os.add_dll_directory(os.path.dirname(path)))
            lib = ctypes.CDLL(path)
        else:
            lib = ctypes.CDLL(path, mode=ctypes.RTLD_GLOBAL if shared else ctypes.RTLD_LOCAL)
        self.loaded.append(lib)
        return lib

    def address(self, symbol):
        """The address of a function or data symbol of the libraries loaded."""
        for lib in reversed(self.loaded):
            try:
                return ctypes.addressof(ctypes.c_char.in_dll(lib, symbol))
            except ValueError:
                continue
        return None

    def file_of(self, address):
        """The file of the loaded library that holds `address`, or None."""
        if address is None:
            return None
        if self.name == "Windows":
            kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
            module = ctypes.c_void_p()
            from_address, unchanged = 0x4, 0x2  # GET_MODULE_HANDLE_EX_FLAG_...
            if not kernel32.GetModuleHandleExW(from_address | unchanged, ctypes.c_void_p(address),
                                               ctypes.byref(module)):
                return None
            buffer = ctypes.create_unicode_buffer(32768)
            kernel32.GetModuleFileNameW.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p, ctypes.c_uint32]
            n = kernel32.GetModuleFileNameW(module, buffer, len(buffer))
            return os.path.abspath(buffer.value) if n else None

        class DlInfo(ctypes.Structure):
            _fields_ = [("fname", ctypes.c_char_p), ("fbase", ctypes.c_void_p),
                        ("sname", ctypes.c_char_p), ("saddr", ctypes.c_void_p)]

        # dladdr is in the C library (glibc 2.34 and later, macOS) or in libdl.
        for name in (ctypes.util.find_library("c"), ctypes.util.find_library("dl")):
            if not name:
                continue
            try:
                dladdr = ctypes.CDLL(name).dladdr
            except (OSError, AttributeError):
                continue
            info = DlInfo()
            if dladdr(ctypes.c_void_p(address), ctypes.byref(info)) and info.fname:
                return os.path.abspath(info.fname.decode())
        return None


class NotFound(Exception):
    """No library of these names in the places looked at."""


def load_from(directory, system):
    """The library from a directory, its platform layer loaded first; None
    when the directory holds neither of the library's names."""
    for name in names(system.name):
        path = os.path.join(directory, name)
        if system.exists(path):
            platform = os.path.join(directory, name.replace("libplumb", "libplumb_platform", 1))
            if system.exists(platform):
                system.load(platform, shared=True)
            return system.load(path, shared=False)
    return None


def load_by_name(system):
    """The library as the system's loader finds it, by its versioned name."""
    system.load(names(system.name, "plumb_platform")[0], shared=True)
    return system.load(names(system.name)[0], shared=False)
