// A plug-in as the player knows it: through LoadLibrary and its exports, and no other way.
#pragma once

#include "host/host.h"
#include "in_kazo_framework/host/exports.h"

#include <memory>

namespace kazo::host {

class Plugin {
    // Comes before the exports, which are looked up in it.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> library;

public:
    // Loads the library and fills in its record, but does not call Init. Throws if it or an export is missing.
    Plugin(const Host& host, const std::filesystem::path& path);
    // Calls Quit if need be, and unloads the library.
    ~Plugin();

    // Init reads the settings; a second call is preceded by Quit.
    void Init();
    void Quit();

    In_Module* operator->() const { return module; }

    // The description without its version, which is the plug-in's section of the INI file.
    std::string Name() const;
    bool HandlesExtensionOf(const std::filesystem::path& file) const;

    struct FileInfo {
        std::string title;
        int lengthMs = 0;
    };
    // Of the playing track, for an empty path.
    FileInfo GetFileInfo(const std::filesystem::path& file = {}) const;

    decltype(&winampGetExtendedFileInfo) const getInfo = Find("winampGetExtendedFileInfo");
    decltype(&winampGetExtendedFileInfoW) const getInfoW = Find("winampGetExtendedFileInfoW");
    decltype(&winampSetExtendedFileInfo) const setInfo = Find("winampSetExtendedFileInfo");
    decltype(&winampSetExtendedFileInfoW) const setInfoW = Find("winampSetExtendedFileInfoW");
    decltype(&winampWriteExtendedFileInfo) const writeInfo = Find("winampWriteExtendedFileInfo");
    decltype(&winampClearExtendedFileInfoW) const clearInfoW = Find("winampClearExtendedFileInfoW");
    decltype(&winampGetExtendedRead_open) const readOpen = Find("winampGetExtendedRead_open");
    decltype(&winampGetExtendedRead_openW) const readOpenW = Find("winampGetExtendedRead_openW");
    decltype(&winampGetExtendedRead_getData) const readData = Find("winampGetExtendedRead_getData");
    decltype(&winampGetExtendedRead_setTime) const readSetTime = Find("winampGetExtendedRead_setTime");
    decltype(&winampGetExtendedRead_close) const readClose = Find("winampGetExtendedRead_close");

private:
    // Becomes whichever function pointer it initialises.
    struct Export {
        void* address;

        template <typename Function>
        operator Function*() const {
            return reinterpret_cast<Function*>(address);
        }
    };

    Export Find(const char* name) const;

    In_Module* module;
    bool initialised = false;
};

} // namespace kazo::host
