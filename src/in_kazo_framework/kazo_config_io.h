// Where settings are kept between runs. Keys and values are UTF-8.
#pragma once

#include <string>

namespace kazo {

class KazoConfigIO {
public:
    virtual ~KazoConfigIO() = default;

    virtual void SetValue(const std::string& key, const std::string& value) = 0;
    virtual std::string GetValue(const std::string& key, const std::string& defaultValue) const = 0;
};

} // namespace kazo
