/*
 * Loads a plug-in's library and works it through the In_Module record that it exports. The
 * constructor fills in the window, the library handle and the hooks, so they are in place before
 * Init. The `initialised` flag pairs each Quit with an Init that has returned.
 */
#include "host/plugin.h"

#include "host/output.h"
#include "in_kazo_framework/platform/wide_text.h"
#include "in_kazo_framework/tag_list.h"

#include <sstream>
#include <utility>

namespace kazo::host {
namespace {

HMODULE Load(const std::filesystem::path& path) {
    const HMODULE library = LoadLibraryW(std::filesystem::absolute(path).make_preferred().c_str());
    if (!library)
        throw std::runtime_error("cannot load " + WStringToUtf8(path));
    return library;
}

} // namespace

Plugin::Plugin(const Host& host, const std::filesystem::path& path) : library(Load(path), FreeLibrary) {
    decltype(&winampGetInModule2) const getModule = Find("winampGetInModule2");
    module = getModule();
    module->hMainWindow = host.Window();
    module->hDllInstance = library.get();
    Output::Connect(*module);
}

Plugin::~Plugin() {
    // Runs before the members are destroyed, so the library is still loaded.
    Quit();
}

Plugin::Export Plugin::Find(const char* name) const {
    const FARPROC address = GetProcAddress(library.get(), name);
    if (!address)
        throw std::runtime_error(std::string("the plug-in does not export ") + name);
    return {reinterpret_cast<void*>(address)};
}

void Plugin::Init() {
    Quit();
    module->Init();
    initialised = true;
}

void Plugin::Quit() {
    if (std::exchange(initialised, false))
        module->Quit();
}

std::string Plugin::Name() const {
    const std::string description = module->description;
    // Cuts at the last " v", so "Some Player v1.2" gives "Some Player"; without one the whole
    // description stays.
    return description.substr(0, description.rfind(" v"));
}

bool Plugin::HandlesExtensionOf(const std::filesystem::path& file) const {
    // The stream takes the text up to the first null, such as "abc;def", so only the first entry
    // of the list is searched.
    std::istringstream extensions(module->FileExtensions);
    for (std::string extension; std::getline(extensions, extension, ';');) {
        if (EqualsIgnoringCase('.' + extension, WStringToUtf8(file.extension())))
            return true;
    }
    return false;
}

Plugin::FileInfo Plugin::GetFileInfo(const std::filesystem::path& file) const {
    std::wstring title(hostTitleSize, L'?');
    int lengthMs = 0;
    module->GetFileInfo(file.c_str(), title.data(), &lengthMs);
    return {WStringToUtf8(title), lengthMs};
}

} // namespace kazo::host
