/*
 * Writes one JUnit XML document for a call. Each scenario becomes a testsuite and each of its
 * expectations a testcase. The totals on the testsuites element are summed from the per-scenario
 * counts while the suites are built. A scenario whose status is neither passed nor
 * expectations-failed is also reported as one erroring test named run. Every text placed in an
 * attribute or element goes through xml first.
 */
#include "output/junit_writer.h"

#include <cstdio>
#include <filesystem>

namespace tovrin::sim {
namespace {

// Text for an attribute or element: the five XML specials escaped, and control characters
// that XML 1.0 cannot carry at all replaced.
std::string xml(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // Newline and tab become character references because an XML reader turns them into
            // spaces inside attribute values. Every other byte below 0x20 is illegal in XML 1.0
            // and becomes '?'.
            case '\n':
                out += "&#10;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return out;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

}  // namespace

std::string junitXml(const std::vector<ScenarioOutcome>& outcomes) {
    std::size_t tests = 0, failures = 0, errors = 0;
    double total = 0.0;
    std::string suites;
    for (const ScenarioOutcome& o : outcomes) {
        // The class name is the scenario file's stem, so lines/a.toml gives a.
        const std::string className = std::filesystem::path(o.path).stem().string();
        const bool ran = o.status == kExitPassed || o.status == kExitExpectationsFailed;
        const std::size_t failed = failedCount(o.expectations);
        // A run that did not finish counts as a single test with a single error; otherwise each
        // expectation is one test. Five expectations with two failed give tests 5, failures 2 and
        // errors 0.
        const std::size_t n = ran ? o.expectations.size() : 1;
        tests += n;
        failures += failed;
        errors += ran ? 0 : 1;
        total += o.seconds;
        suites += "  <testsuite name=\"" + xml(o.title) + "\" file=\"" + xml(o.path) +
                  "\" tests=\"" + std::to_string(n) + "\" failures=\"" + std::to_string(failed) +
                  "\" errors=\"" + std::to_string(ran ? 0 : 1) + "\" time=\"" + seconds(o.seconds) +
                  "\">\n";
        if (!ran) {
            suites += "    <testcase classname=\"" + xml(className) + "\" name=\"run\">\n" +
                      "      <error message=\"" + xml(o.error) + "\" type=\"exit status " +
                      std::to_string(o.status) + "\"/>\n    </testcase>\n";
        }
        // A passed expectation keeps its measured value as system-out. A failed one carries it as
        // the failure message, with the expectation's kind as the failure type.
        for (const ExpectationResult& e : o.expectations) {
            const std::string name = expectationSource(e) + ": " + e.description;
            suites += "    <testcase classname=\"" + xml(className) + "\" name=\"" + xml(name) +
                      "\" time=\"0\"";
            if (e.passed) {
                suites +=
                    ">\n      <system-out>" + xml(e.measured) + "</system-out>\n    </testcase>\n";
            } else {
                suites += ">\n      <failure message=\"" + xml(e.measured) + "\" type=\"" +
                          xml(e.kind) + "\">expected " + xml(e.description) + "; measured " +
                          xml(e.measured) + "</failure>\n    </testcase>\n";
            }
        }
        suites += "  </testsuite>\n";
    }
    // The totals are written as attributes of the root element, which is why the suites are
    // collected into a string first.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tovrin-sim\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(errors) + "\" time=\"" + seconds(total) + "\">\n" + suites +
           "</testsuites>\n";
}

}  // namespace tovrin::sim
