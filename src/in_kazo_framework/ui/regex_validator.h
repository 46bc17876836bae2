// Accepts a text box only if its text matches a regular expression.
#pragma once

#include <wx/regex.h>
#include <wx/valtext.h>

namespace kazo {

class RegExValidator : public wxTextValidator {
public:
    RegExValidator(const wxString& regexPattern, wxString* value, int compileFlags)
        : wxTextValidator(wxFILTER_EMPTY, value), regex(regexPattern, compileFlags), pattern(regexPattern),
          flags(compileFlags) {}

    wxObject* Clone() const override { return new RegExValidator(pattern, m_stringValue, flags); }

    wxString IsValid(const wxString& text) const override {
        return regex.Matches(text) ? wxTextValidator::IsValid(text) : wxString("Invalid format.");
    }

private:
    // A compiled expression cannot be copied, so a clone compiles its own.
    wxRegEx regex;
    wxString pattern;
    int flags;
};

} // namespace kazo
