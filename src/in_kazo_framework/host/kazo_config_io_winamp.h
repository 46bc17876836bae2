// Settings in one section of the host's INI file. A value that cannot be written is lost without a word.
#pragma once

#include "in_kazo_framework/kazo_config_io.h"

#include <string_view>

#include <windows.h>

namespace kazo {

class KazoConfigIO_Winamp : public KazoConfigIO {
public:
    KazoConfigIO_Winamp(HWND hostWindow, std::string_view sectionName);

    void SetValue(const std::string& key, const std::string& value) override;
    std::string GetValue(const std::string& key, const std::string& defaultValue) const override;

private:
    const std::wstring iniPath;
    const std::wstring section;
};

} // namespace kazo
