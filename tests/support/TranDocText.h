#pragma once
// The text of a transient document for the run tests, written a component at a time.

#include <sstream>
#include <string>

namespace kx9test {

class CTranDocText {
public:
    CTranDocText() {
        m_text << "<?xml version=\"1.0\"?>\n<KX9>\n  <Version ver=\"3\" rev=\"12\" core=\"59\" "
                  "build=\"0\" date=\"12/16/2026\" ID=\"0\" />\n  <Doc>\n    <Cir>\n      <Cmps>\n";
    }

    // A component of the attributes given, with its Signal element when one is given; the ids
    // count from 1 in the order added. Answers the component's id.
    int Add(const std::string& attributes, const std::string& signal = {}) {
        m_text << "        <Cmp id=\"" << m_id << "\" " << attributes << " descr=\"\" view=\"0\"";
        if (signal.empty())
            m_text << " />\n";
        else
            m_text << ">\n          " << signal << "\n        </Cmp>\n";
        return m_id++;
    }

    // The document with one analog trace of expr, whose id is trace_id, over a screen of
    // `screen` seconds in steps of `step`.
    std::string Text(int trace_id, const std::string& expr, double screen, double step) const {
        std::ostringstream text;
        text << m_text.str() << "      </Cmps>\n    </Cir>\n    <Tran>\n      <Traces>\n"
             << "        <Trace id=\"" << trace_id << "\" expr=\"" << expr
             << "\" name=\"\" type=\"V\" mode=\"analog\" bus_format=\"hex\" />\n"
             << "      </Traces>\n      <Settings start=\"0\" screen=\"" << screen
             << "\" step=\"" << step << "\" />\n    </Tran>\n  </Doc>\n</KX9>\n";
        return text.str();
    }

private:
    std::ostringstream m_text;
    int m_id = 1;
};

} // namespace kx9test
