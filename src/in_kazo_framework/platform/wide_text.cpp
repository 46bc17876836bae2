#include "in_kazo_framework/platform/wide_text.h"

#include <cstring>
#include <cwchar>

#include <windows.h>

namespace kazo {
namespace {

std::wstring Widen(UINT codePage, const std::string& text) {
    const int length = static_cast<int>(std::strlen(text.c_str()));
    std::wstring wide(MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), std::ssize(wide));
    return wide;
}

std::string Narrow(UINT codePage, const std::wstring& text) {
    const int length = static_cast<int>(std::wcslen(text.c_str()));
    std::string narrow(WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), std::ssize(narrow), nullptr, nullptr);
    return narrow;
}

} // namespace

std::wstring Utf8ToWString(const std::string& text) {
    return Widen(CP_UTF8, text);
}

std::string WStringToUtf8(const std::wstring& text) {
    return Narrow(CP_UTF8, text);
}

std::wstring CodePageToWString(const std::string& text) {
    return Widen(CP_ACP, text);
}

std::string WStringToCodePage(const std::wstring& text) {
    return Narrow(CP_ACP, text);
}

void CopyToWideBuffer(const std::string& text, wchar_t* destination, std::size_t size) {
    const std::wstring wide = Utf8ToWString(text.substr(0, size - 1));
    destination[wide.copy(destination, size - 1)] = L'\0';
}

} // namespace kazo
