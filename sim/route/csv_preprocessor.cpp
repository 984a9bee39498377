// The preprocessor of CSV and RW route files, walked once over the expressions in file order,
// with included files spliced in where they are named.
#include "route/csv_preprocessor.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/utf8_path.h"
#include "route/csv_numbers.h"
#include "route/source_text.h"

namespace tovrin::route::csv {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// open and close are set only when complete is true.
struct Directive {
    std::string name;        // lower case
    std::size_t open = 0;    // index of '('
    std::size_t close = 0;   // index of the matching ')'
    bool complete = false;   // "$Name(...)" with balanced parentheses
    bool plainText = false;  // "$/..." or "$\...": a '$' that is just text
};

// The directive whose '$' stands at s[at].
Directive directiveAt(std::string_view s, std::size_t at) {
    // The name is the run of ASCII letters after '$', lower-cased, and white space may stand
    // before '('. A '/' or '\' after the '$' and before the first '(', or with no '(' at all,
    // makes the '$' plain text, so "$Foo x/y" is no directive.
    Directive d;
    std::size_t i = at + 1;
    while (i < s.size() && isLetter(s[i])) ++i;
    const std::size_t nameEnd = i;
    while (i < s.size() && spaceLength(s, i) > 0) i += spaceLength(s, i);
    const std::size_t paren = s.find('(', at);
    const std::size_t slash = s.find_first_of("/\\", at);
    if (slash != std::string_view::npos && (paren == std::string_view::npos || slash < paren)) {
        d.plainText = true;
        return d;
    }
    d.name = lower(s.substr(at + 1, nameEnd - at - 1));
    if (i >= s.size() || s[i] != '(') return d;
    int depth = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] == '(') ++depth;
        if (s[k] == ')' && --depth == 0) {
            d.open = i;
            d.close = k;
            d.complete = true;
            return d;
        }
    }
    return d;
}

// The directive an expression starts with, by its raw text (what a skipped branch is scanned
// for).
std::string leadingDirective(std::string_view text) {
    // Only a '$' at the first byte counts, and only a complete directive gives a name.
    if (text.empty() || text[0] != '$') return {};
    const Directive d = directiveAt(text, 0);
    return d.complete ? d.name : std::string();
}

bool allAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Drops the " (BOM)" mark so that the same encoding read with and without a byte order mark
// compares equal.
std::string plainEncoding(std::string e) {
    const std::size_t mark = e.find(" (BOM)");
    if (mark != std::string::npos) e.erase(mark);
    return e;
}

// weight stays 1 when no weight follows the file name; offset comes from ":offset" after the name.
struct IncludeChoice {
    std::string file;
    double weight = 1.0;
    double offset = 0.0;
    std::filesystem::path found;
};

class Preprocessor {
  public:
    Preprocessor(ReadContext& ctx, const PreprocessOptions& options)
        : ctx_(ctx), options_(options), random_(options.seed) {}

    // The main file goes into pending_ back to front, so popping from the back walks it in order;
    // an $Include pushes its file on top, which splices it in place. Each $If still open at the
    // end is reported at that $If.
    std::vector<Expression> run(std::vector<Expression> mainFile) {
        pending_.assign(std::make_move_iterator(mainFile.rbegin()),
                        std::make_move_iterator(mainFile.rend()));
        while (!pending_.empty()) {
            Expression e = pop();
            walk(e);
        }
        for (const Expression& open : openIfs_)
            ctx_.error(open, "if-unbalanced", "this $If has no $EndIf before the end of the route");
        return std::move(out_);
    }

  private:
    Expression pop() {
        Expression e = std::move(pending_.back());
        pending_.pop_back();
        return e;
    }

    // Inline directives are expanded before the block directive is looked for, so "$If($Sub(0))"
    // tests the value stored for 0.
    void walk(Expression& e) {
        expandInline(e);
        const std::string name = leadingDirective(e.text);
        if (name == "include") return include(e);
        if (name == "if") return ifDirective(e, true);
        if (name == "elseif") return elseIfInFlow(e);
        if (name == "else") return elseInFlow(e);
        if (name == "endif") return endIf(e);
        keep(e);
    }

    // Expressions that expansion emptied, such as $Sub assignments, are dropped here. The quirk
    // warning is given once per recorded $ElseIf, at the first expression that gets through.
    void keep(Expression& e) {
        const std::string_view t = trim(e.text);
        if (t.empty() || t[0] == ';') return;
        if (t.size() != e.text.size()) e.text = std::string(t);
        if (quirk_ && !quirkWarned_) {
            ctx_.warn(*quirk_, "if-elseif-quirk",
                      "a branch already taken does not end at this $ElseIf: the host tests it as "
                      "a new $If and keeps what it selects");
            quirkWarned_ = true;
        }
        out_.push_back(std::move(e));
    }

    // $Chr, $ChrUni, $ChrAscii, $Rnd and $Sub, found from right to left so that inner ones
    // are replaced first.
    void expandInline(Expression& e) {
        // Because expansion works right to left, in "$Chr($Rnd(65;70))" the $Rnd is replaced
        // before $Chr reads its number. The next search starts left of j, so a '$' inside a
        // replacement is never expanded.
        std::string& s = e.text;
        std::size_t j = s.rfind('$');
        while (j != std::string::npos) {
            const Directive d = directiveAt(s, j);
            // An incomplete directive stops the expansion, and everything to its left stays as
            // written.
            if (!d.plainText && !d.complete) {
                ctx_.warn(e, "unknown-directive",
                          "$" + d.name +
                              " without '(...)' is no directive; the text before it "
                              "is left as written");
                return;
            }
            if (!d.plainText) {
                // A block directive at the start is left for walk; anywhere else it stays as text,
                // along with the directives to its left.
                if (d.name == "include" || d.name == "if" || d.name == "elseif" ||
                    d.name == "else" || d.name == "endif") {
                    if (j > 0)
                        ctx_.warn(e, "directive-not-first",
                                  "$" + d.name + " must start its expression; kept as text");
                    return;
                }
                std::string replacement;
                if (!inlineValue(e, d, replacement)) return;
                s.replace(j, d.close + 1 - j, replacement);
            }
            if (j == 0) return;
            j = s.rfind('$', j - 1);
        }
    }

    // The text an inline directive stands for; false when it is not one (the rest of the
    // expression is then left alone, as the host does). A $Sub assignment empties the rest.
    bool inlineValue(Expression& e, const Directive& d, std::string& value) {
        // Codes from 0 to 0x10FFFF are accepted, or up to 127 for $ChrAscii; the surrogate range
        // is excluded.
        const std::string inner = e.text.substr(d.open + 1, d.close - d.open - 1);
        if (d.name == "chr" || d.name == "chruni" || d.name == "chrascii") {
            const auto n = looseInt(inner);
            const int limit = d.name == "chrascii" ? 127 : 0x10FFFF;
            if (!n || *n < 0 || *n > limit || (*n >= 0xD800 && *n <= 0xDFFF)) {
                ctx_.warn(e, "directive-bad-argument",
                          "$" + d.name + "(" + inner + ") is no character; left as text");
                return false;
            }
            appendUtf8(value, static_cast<char32_t>(*n));
            return true;
        }
        if (d.name == "rnd") return randomValue(e, inner, value);
        if (d.name == "sub") return subValue(e, d, inner, value);
        ctx_.warn(e, "unknown-directive",
                  "$" + (d.name.empty() ? std::string("...") : d.name) +
                      " is no directive; the text before it is left as written");
        return false;
    }

    // With two numbers the value is a + floor(uniform() × (b − a + 1)); "$Rnd(1;6)" has a span of
    // 6. If the first argument is bad the text is left alone; a missing or bad second argument
    // yields the first number.
    bool randomValue(const Expression& e, const std::string& inner, std::string& value) {
        const std::vector<std::string> args = splitArguments(inner, Dialect::Csv);
        const auto a = args.empty() ? std::nullopt : looseInt(args[0]);
        const auto b = args.size() < 2 ? std::nullopt : looseInt(args[1]);
        if (!a) {
            ctx_.warn(e, "directive-bad-argument", "$Rnd needs two whole numbers; left as text");
            return false;
        }
        if (!b) {
            ctx_.warn(e, "directive-bad-argument", "$Rnd with one number gives that number");
            value = std::to_string(*a);
            return true;
        }
        const double span = static_cast<double>(*b) - *a + 1.0;
        value = std::to_string(static_cast<long long>(*a + std::floor(random_.uniform() * span)));
        return true;
    }

    // "$Sub(2) = text" stores the trimmed text after '=' and erases it from the expression, and
    // the directive is then replaced by an empty value. A use takes the last value stored in walk
    // order, so a $Sub assigned only in a skipped branch stands for nothing.
    bool subValue(Expression& e, const Directive& d, const std::string& inner, std::string& value) {
        const auto index = looseInt(inner);
        if (!index || *index < 0) {
            ctx_.warn(e, "directive-bad-argument", "$Sub needs an index of 0 or more");
            return false;
        }
        std::size_t k = d.close + 1;
        while (k < e.text.size() && spaceLength(e.text, k) > 0) k += spaceLength(e.text, k);
        if (k < e.text.size() && e.text[k] == '=') {
            subs_[*index] = std::string(trim(std::string_view(e.text).substr(k + 1)));
            e.text.erase(d.close + 1);  // the caller removes the directive itself
            return true;
        }
        const auto found = subs_.find(*index);
        // Returning true even when the index is unset makes the directive vanish instead of
        // staying as text.
        if (found == subs_.end()) {
            ctx_.warn(e, "sub-unset", "$Sub(" + inner + ") was never set; it stands for nothing");
        } else {
            value = found->second;
        }
        return true;
    }

    // A condition: nullopt (reported) when it is not a number.
    std::optional<bool> condition(const Expression& e) {
        // The condition may come from $Rnd or $Sub, because expansion has already run. Any nonzero
        // number is true: "0.0" is false and "2" is true.
        const Directive d = directiveAt(e.text, 0);
        const auto v =
            strictFloat(std::string_view(e.text).substr(d.open + 1, d.close - d.open - 1));
        if (!v) {
            ctx_.error(e, "if-condition-not-number",
                       "the condition must be a number (non-zero is true)");
            return std::nullopt;
        }
        return *v != 0.0;
    }

    // opens: a $If starts a new level; an $ElseIf tested as a new $If does not.
    void ifDirective(const Expression& e, bool opens) {
        if (opens) openIfs_.push_back(e);
        const auto c = condition(e);
        // A condition that is no number keeps the branch, just as a true one does.
        if (!c || *c) return;
        skipBranch();
    }

    // Drops expressions up to the $ElseIf, $Else or $EndIf that ends this branch (an open
    // $If at the end of the route is reported there).
    void skipBranch() {
        // Expressions are popped without expansion or output. level counts nested $If so that
        // their directives are passed over; at level 0 an $EndIf closes this $If, an $ElseIf is
        // tested in its turn, and an $Else lets the walk continue into its branch.
        int level = 0;
        while (!pending_.empty()) {
            Expression x = pop();
            const std::string name = leadingDirective(x.text);
            if (name == "if") ++level;
            if (name == "endif") {
                if (level-- == 0) return closeIf();
            }
            if (level == 0 && name == "elseif") return ifDirective(x, false);
            if (level == 0 && name == "else") return;
        }
    }

    // Once a branch has been taken, this drops everything up to the matching $EndIf, including any
    // $ElseIf or $Else met on the way.
    void skipToEndIf() {
        int level = 0;
        while (!pending_.empty()) {
            const Expression x = pop();
            const std::string name = leadingDirective(x.text);
            if (name == "if") ++level;
            if (name == "endif" && level-- == 0) return closeIf();
        }
    }

    void closeIf() {
        openIfs_.pop_back();
        // The quirk ends when the $If it was met under closes: if it was recorded with one $If
        // open, closing that $If clears it.
        if (quirk_ && openIfs_.size() < quirkLevel_) {
            quirk_.reset();
            quirkWarned_ = false;
        }
    }

    // With no $If open this reports an error and returns true, and the caller ignores the
    // directive.
    bool stray(const Expression& e, const char* what) {
        if (!openIfs_.empty()) return false;
        ctx_.error(e, "if-unbalanced", std::string(what) + " without a $If before it");
        return true;
    }

    // The host tests an $ElseIf met after a taken branch as a new $If (its documentation
    // says the chain is over); copied, and reported when it changes what is kept.
    void elseIfInFlow(const Expression& e) {
        if (stray(e, "$ElseIf")) return;
        if (!quirk_) {
            quirk_ = e;
            quirkLevel_ = openIfs_.size();
        }
        ifDirective(e, false);
    }

    void elseInFlow(const Expression& e) {
        if (!stray(e, "$Else")) skipToEndIf();
    }

    void endIf(const Expression& e) {
        if (!stray(e, "$EndIf")) closeIf();
    }

    void include(const Expression& e);
    std::optional<std::vector<IncludeChoice>> includeChoices(const Expression& e);
    bool inCycle(const Expression& e, const std::filesystem::path& file) const;

    ReadContext& ctx_;
    const PreprocessOptions& options_;
    RouteRandom random_;
    std::vector<Expression> pending_;  // reversed: the next expression is at the back
    std::vector<Expression> out_;
    std::map<int, std::string> subs_;
    // Open $If expressions, with the innermost last; they give the places of unbalanced-$If
    // errors.
    std::vector<Expression> openIfs_;
    std::optional<Expression> quirk_;  // the $ElseIf tested after a taken branch
    std::size_t quirkLevel_ = 0;
    bool quirkWarned_ = false;
};

// "$Include(a.csv;2;b.csv:100;1)" gives a.csv with weight 2 and offset 0, and b.csv with weight 1
// and offset 100. The offset is a strict number after the last ':'. A bad offset or weight, or any
// file not found, rejects the whole $Include.
std::optional<std::vector<IncludeChoice>> Preprocessor::includeChoices(const Expression& e) {
    const Directive d = directiveAt(e.text, 0);
    const std::vector<std::string> args = splitArguments(
        std::string_view(e.text).substr(d.open + 1, d.close - d.open - 1), Dialect::Csv);
    std::vector<IncludeChoice> choices;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        IncludeChoice c;
        c.file = args[i];
        const std::size_t colon = c.file.rfind(':');
        if (colon != std::string::npos) {
            const auto offset = strictFloat(std::string_view(c.file).substr(colon + 1));
            if (!offset) {
                ctx_.error(e, "include-bad-offset", "the offset after ':' is not a number");
                return std::nullopt;
            }
            c.offset = *offset;
            c.file = std::string(trim(std::string_view(c.file).substr(0, colon)));
        }
        if (i + 1 < args.size()) {
            const auto w = looseFloat(args[i + 1]);
            if (!w || *w <= 0.0) {
                ctx_.error(e, "include-bad-weight",
                           "weight '" + args[i + 1] + "' is not a number above 0");
                return std::nullopt;
            }
            c.weight = *w;
        }
        choices.push_back(std::move(c));
    }
    if (choices.empty()) {
        ctx_.warn(e, "include-missing", "$Include names no file");
        return std::nullopt;
    }
    for (IncludeChoice& c : choices) {
        const auto found = findFile(options_.folder, c.file);
        if (!found) {
            ctx_.warn(e, "include-missing",
                      "there is no file '" + c.file +
                          "' in the route's folder; the host skips "
                          "the whole $Include");
            return std::nullopt;
        }
        c.found = *found;
    }
    return choices;
}

// This walks from the including expression's node through its parents to the main file, comparing
// weakly_canonical paths, so a file may be included twice in a row but not inside its own chain.
bool Preprocessor::inCycle(const Expression& e, const std::filesystem::path& file) const {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, ec);
    for (int n = e.node; n >= 0; n = ctx_.nodes[static_cast<std::size_t>(n)].parent) {
        const IncludeNode& node = ctx_.nodes[static_cast<std::size_t>(n)];
        const SourceFile& f = ctx_.files[static_cast<std::size_t>(node.file)];
        if (std::filesystem::weakly_canonical(f.path, ec) == target) return true;
    }
    return false;
}

void Preprocessor::include(const Expression& e) {
    const auto choices = includeChoices(e);
    if (!choices) return;
    // r is uniform() × total: with weights 2 and 1 the first file is taken when r < 2, and the
    // second otherwise. The loop stops at the last choice, so that choice is taken if the sums
    // never exceed r.
    std::size_t chosen = 0;
    if (choices->size() > 1) {
        double total = 0.0;
        for (const IncludeChoice& c : *choices) total += c.weight;
        const double r = random_.uniform() * total;
        double sum = 0.0;
        for (chosen = 0; chosen + 1 < choices->size(); ++chosen) {
            sum += (*choices)[chosen].weight;
            if (sum > r) break;
        }
    }
    const IncludeChoice& c = (*choices)[chosen];
    if (inCycle(e, c.found)) {
        ctx_.error(e, "include-cycle",
                   "'" + c.file +
                       "' includes itself (through this $Include); the host would "
                       "never finish loading");
        return;
    }
    IncludeNode node;
    node.parent = e.node;
    // Offsets add up along the chain: b.csv:100 named in a file included at offset 50 gets 150.
    node.offset = ctx_.nodes[static_cast<std::size_t>(e.node)].offset + c.offset;
    // Passing &e puts read errors at the $Include and marks the file as not the main one, so no
    // description is gathered.
    auto exprs = loadRouteFile(ctx_, c.found, sim::pathToUtf8(c.found), node, options_.encoding, &e,
                               nullptr);
    if (!exprs) return;
    // Pushing back to front makes the included file's first expression the next one popped, ahead
    // of the rest of the including file.
    for (auto it = exprs->rbegin(); it != exprs->rend(); ++it) pending_.push_back(std::move(*it));
}

}  // namespace

// The file and a copy of node pointing at it are registered before cutting, and the new node's
// index goes into every expression, so each expression traces back to its file and offset. A read
// or decode failure returns nullopt before anything is registered.
std::optional<std::vector<Expression>> loadRouteFile(
    ReadContext& ctx, const std::filesystem::path& path, const std::string& shownName,
    const IncludeNode& node, const std::optional<std::string>& encoding, const Expression* at,
    std::string* description) {
    // Errors go to the $Include when there is one; for the main file a diagnostic naming only the
    // file is pushed, so ctx.diagnostics must be set.
    const auto fail = [&](const std::string& code, const std::string& message) {
        if (at) {
            ctx.error(*at, code, message);
        } else {
            Diagnostic d;
            d.level = Diagnostic::Level::Error;
            d.code = code;
            d.place.file = shownName;
            d.message = message;
            ctx.diagnostics->push_back(std::move(d));
        }
        return std::nullopt;
    };
    std::string why;
    const auto bytes = readFileBytes(path, &why);
    if (!bytes) return fail("file-unreadable", "cannot read '" + shownName + "': " + why);
    const auto text = decodeText(*bytes, encoding, &why);
    if (!text) return fail("encoding-undecodable", "cannot decode '" + shownName + "': " + why);

    SourceFile file{shownName, path, text->encoding, allAscii(text->text)};
    if (at && !ctx.files.empty()) {
        const SourceFile& main = ctx.files.front();
        // The warning needs both files to be non-ASCII and their encoding names to differ once the
        // BOM mark is dropped.
        if (!file.ascii && !main.ascii &&
            plainEncoding(file.encoding) != plainEncoding(main.encoding))
            ctx.warn(*at, "encoding-mixed",
                     "'" + shownName + "' reads as " + file.encoding + ", the main file as " +
                         main.encoding);
    }
    ctx.files.push_back(std::move(file));
    IncludeNode n = node;
    n.file = static_cast<int>(ctx.files.size()) - 1;
    ctx.nodes.push_back(n);
    return cutFile(text->text, ctx.dialect, static_cast<int>(ctx.nodes.size()) - 1, at == nullptr,
                   description);
}

std::vector<Expression> preprocess(ReadContext& ctx, std::vector<Expression> mainFile,
                                   const PreprocessOptions& options) {
    Preprocessor p(ctx, options);
    return p.run(std::move(mainFile));
}

}  // namespace tovrin::route::csv
