// Between the framework's 8-bit text and the UTF-16 of Win32, wxWidgets and the host. Windows only.
// A conversion ends at the first NUL, and replaces what is not valid.
#pragma once

#include <string>

namespace kazo {

std::wstring Utf8ToWString(const std::string& text);
std::string WStringToUtf8(const std::wstring& text);

std::wstring CodePageToWString(const std::string& text);
std::string WStringToCodePage(const std::wstring& text);

// Cuts `text` to `size` - 1 bytes, so that it fits `size` units with its terminator. `size` is at least 1.
void CopyToWideBuffer(const std::string& text, wchar_t* destination, std::size_t size);

} // namespace kazo
