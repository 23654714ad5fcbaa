/*
 * Translates Access validation rules, field defaults and SELECT queries into SQL tokens for
 * PostgreSQL or SQLite, refusing with a reason what would change its meaning there. lex() cuts the
 * text into tokens one at a time for Parser, a recursive-descent parser whose Expr results carry
 * the SQL written so far together with a type; that type decides whether an enclosing comparison,
 * And or sort may use it. SelectTranslator drives one Parser over a query, reading the FROM list
 * before the columns so that scope_ knows the tables when names are looked up. Defaults do without
 * Parser and are matched against the whole token list. A refusal at any depth throws Refusal,
 * which attempt() turns into the Translation's reason.
 */
#include "convert/access_expression.h"

#include "platform/dao/field_type.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace kova::convert {
namespace {

// Parentheses, Nots and joins nested deeper than this are refused: the parser's depth is bounded.
constexpr int kMaxDepth = 64;

// Kind tells apart texts that read the same: [from] is a Name and 'from' a Text, so neither passes
// for the keyword, which is a Word.
struct Token {
    enum class Kind { Name, Word, Text, Number, Date, Symbol, End };
    Kind kind = Kind::End;
    std::string text; // a name without brackets, a string without quotes, a symbol, a bare word
};

// Why a translation stops; caught where it began.
struct Refusal {
    // A phrase for people to read; attempt() hands it on as the Translation's reason.
    std::string why;
};

// Being [[noreturn]], it may end a switch case or a branch without a break or return after it, as
// primary() does. It must be called inside attempt(), which holds the only catch.
[[noreturn]] void refuse(std::string why)
{
    throw Refusal{std::move(why)};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as letters, so a UTF-8 name such as Größe stays one Word. The cast is
// needed because a plain char may be signed, which would make those bytes negative.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

// Folds A to Z only, by adding 32 ('A' 65 becomes 'a' 97), whatever the locale; other letters must
// match byte for byte, so É and é differ.
bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The same folding as sameWord(), as a key to store or compare; the two must agree, or a name
// could match in one place and not in another.
std::string folded(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return key;
}

// Runs over the whole text before the first token is read, in Parser's constructor and in
// tokenize(), so no later step needs to look for a zero character inside a name or string.
void refuseZero(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        refuse("it holds a zero character, which SQL text cannot");
}

// The token of `text` that begins at byte `from` or after the blanks there, an End token past
// the last; `end` becomes the place after it. Each token is read from the text when it is needed,
// so what tokens take does not grow with the text.
Token lex(std::string_view text, std::size_t from, std::size_t& end)
{
    // `i` is the reading place throughout; the parameter `end` is set from it once at the bottom,
    // or on the early return for an End token.
    std::size_t i = from;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    Token token;
    if (i >= n) {
        end = n;
        return token;
    }
    {
        const char c = text[i];
        if (c == '[') {
            // This `end` is a local that hides the parameter of the same name. The first ] closes
            // the name, and what lies between is kept as written, blanks included.
            const std::size_t end = text.find(']', i + 1);
            if (end == std::string_view::npos)
                refuse("a [name] is not closed");
            token = {Token::Kind::Name, std::string(text.substr(i + 1, end - i - 1))};
            i = end + 1;
        } else if (c == '"' || c == '\'') {
            // Either quote may open a string, and only the same one closes it: "it's" needs no
            // doubling, while 'it''s' gives it's.
            token.kind = Token::Kind::Text;
            ++i;
            for (;;) {
                if (i >= n)
                    refuse("a string is not closed");
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) { // a doubled quote stands for one
                        token.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.text += text[i++];
            }
        } else if (c == '#') {
            const std::size_t end = text.find('#', i + 1);
            if (end == std::string_view::npos)
                refuse("a #date# is not closed");
            token = {Token::Kind::Date, std::string(text.substr(i + 1, end - i - 1))};
            i = end + 1;
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            // digits, an optional point with digits, an optional exponent: a number both SQLite
            // and PostgreSQL read as Access does
            const std::size_t start = i;
            // The loop may take no digits at all: for .5 the branch was entered on the point, and
            // the digits come after it.
            while (i < n && isDigit(text[i]))
                ++i;
            if (i < n && text[i] == '.') {
                ++i;
                if (i >= n || !isDigit(text[i]))
                    refuse("a number ends in its point");
                while (i < n && isDigit(text[i]))
                    ++i;
            }
            if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                ++i;
                if (i < n && (text[i] == '+' || text[i] == '-'))
                    ++i;
                if (i >= n || !isDigit(text[i]))
                    refuse("a number's exponent has no digits");
                while (i < n && isDigit(text[i]))
                    ++i;
            }
            // Without this, 12abc would become the number 12 followed by the word abc, and 1.2.3
            // the numbers 1.2 and .3.
            if (i < n && (isLetter(text[i]) || text[i] == '.'))
                refuse("a number runs into other text");
            token = {Token::Kind::Number, std::string(text.substr(start, i - start))};
        } else if (isLetter(c)) {
            const std::size_t start = i;
            while (i < n && (isLetter(text[i]) || isDigit(text[i])))
                ++i;
            token = {Token::Kind::Word, std::string(text.substr(start, i - start))};
        } else {
            // Any other character is a symbol of its own, known or not; the parser refuses those
            // it has no place for. Only <>, <= and >= are joined, so => stays two symbols.
            token.kind = Token::Kind::Symbol;
            token.text = std::string(1, c);
            ++i;
            if (i < n && ((c == '<' && (text[i] == '>' || text[i] == '=')) || (c == '>' && text[i] == '=')))
                token.text += text[i++];
        }
    }
    end = i;
    return token;
}

// The text's tokens, then an End token; one pass over the text.
std::vector<Token> tokenize(std::string_view text)
{
    refuseZero(text);
    std::vector<Token> tokens;
    std::size_t place = 0;
    // lex() takes its start by value, so `place` can serve as both the start and the place it
    // moves on to. The End token counts in the result's size: a lone 5 gives two tokens.
    do
        tokens.push_back(lex(text, place, place));
    while (tokens.back().kind != Token::Kind::End);
    return tokens;
}

// Words of Access's grammar: never a bare field name.
bool isKeyword(std::string_view word)
{
    // A word missing here would be looked up as a field or table when it stands bare. In brackets
    // any of these is a name, since isKeyword() is asked about Word tokens only.
    for (const char* keyword : {"and", "or", "not", "xor", "eqv", "imp", "mod", "between", "in", "is", "like", "null",
                                "true", "false", "yes", "no", "on", "off", "select", "from", "where", "order", "by",
                                "group", "having", "as", "join", "inner", "left", "right", "outer", "distinct",
                                "distinctrow", "top", "asc", "desc", "union", "parameters", "with", "transform", "pivot"})
        if (sameWord(word, keyword))
            return true;
    return false;
}

// The value an expression gives, as far as the translator tells them apart.
enum class Type {
    Condition, // true, false or Null
    Number,    // compared as numbers in Access and in the target
    Text,      // compared without regard to case in Access only
    // The literal Null, not a field that may hold Null; comparable() lets it stand against any
    // type.
    Null,
    Other,     // a value that keeps no comparison's meaning in the target (`why`)
};

// What each parser method returns. The SQL alone does not show whether it may be compared, sorted
// by or used as a column, so the type, reason and field name travel up with it.
struct Expr {
    SqlText sql;
    // Other until a method sets it, so an expression whose type was not worked out is refused in a
    // comparison instead of let through.
    Type type = Type::Other;
    std::string why;      // Other: why its comparisons are refused
    std::string field;    // a plain field's name in the target; empty for other expressions
    // The dao type code, set by fieldExpr() together with `field`; it means something only while
    // `field` is not empty.
    int fieldType = 0;
};

// For SQL's own words and punctuation. Names, strings and numbers taken from the source are pushed
// under their own kinds, so that they are not mistaken for grammar.
void word(SqlText& sql, const char* text) { sql.push_back({SqlToken::Kind::Word, text}); }
void append(SqlText& sql, const SqlText& more) { sql.append(more); }

// Writes the field's name in the target and decides from its type and storage whether it may be
// compared. Where it may not, `why` holds the reason that a later comparison, Between, In or ORDER
// BY gives; merely naming the field is still allowed.
Expr fieldExpr(const ExpressionField& field, Dialect dialect)
{
    Expr e;
    if (!field.qualifier.empty()) {
        e.sql.push_back({SqlToken::Kind::Name, field.qualifier});
        word(e.sql, ".");
    }
    e.sql.push_back({SqlToken::Kind::Name, field.name});
    e.field = field.name;
    e.fieldType = field.type;
    // Tested before the storage: a Yes/No field kept as an integer would otherwise count as a
    // Number, and a comparison with -1 would hold in Access but not in the target.
    if (field.type == dao::kBoolean) {
        e.why = "the Yes/No field " + field.name + " is -1 when true in Access and 1 in the target";
    } else if (field.storage == Storage::Integer || field.storage == Storage::Real) {
        e.type = Type::Number;
    } else if (field.storage == Storage::Decimal) {
        // Compared as text, 10.5 comes before 9.5 because '1' sorts before '9'; so SQLite's
        // decimals get a reason and not the type Number.
        if (dialect == Dialect::Postgres)
            e.type = Type::Number;
        else
            e.why = "the field " + field.name + " is kept as exact decimal text in SQLite, which compares it as text";
    } else if (field.storage == Storage::Text && (field.type == dao::kText || field.type == dao::kMemo)) {
        e.type = Type::Text;
        e.why = "Access compares text without regard to case and the target does not";
    } else if (field.storage == Storage::Text) {
        e.why = "the field " + field.name + " (a date or GUID) is kept as text in the target, which compares it as text";
    } else {
        e.why = "the field " + field.name + " holds no value that compares in the target";
    }
    return e;
}

// Both a test and a translation: nullptr means no comparison, otherwise a literal that outlives
// the token. The six operators are spelled alike in Access and SQL.
const char* comparison(std::string_view symbol)
{
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="})
        if (symbol == op)
            return op;
    return nullptr;
}

// One method for each level of binding, loosest first: condition() for Or, conjunction() for And,
// negation() for Not, then predicate(), operand() and primary(). Each starts at the current token
// and stops at the first one it cannot use, which its caller must check. The SQL keeps the
// source's order and adds no parentheses, because SQL binds these levels in the same order.
class Parser {
public:
    // Reads the first token at once, so constructing a Parser can already refuse and belongs
    // inside attempt(). The text is not copied and must outlive the parser.
    Parser(std::string_view text, Dialect dialect) : text_(text), dialect_(dialect)
    {
        refuseZero(text);
        seek(0);
    }

    // Called with an empty qualifier for an unqualified name; no result means unknown or
    // ambiguous. While it is not set, every field name is refused.
    FieldLookup lookup;
    // The field that a rule such as `> 0` speaks of without naming it; set it before parsing.
    // Without it, an expression that begins with an operator is refused.
    std::optional<ExpressionField> implicitField;

    // The token here (ahead 0) or the one after it (ahead 1).
    const Token& at(std::size_t ahead = 0) const
    {
        // Past the end there is nothing to read ahead, so End answers for both places. The
        // reference given here is to a member that next() and seek() overwrite: copy the text
        // before moving on.
        if (ahead == 0 || current_.kind == Token::Kind::End)
            return current_;
        // The token ahead is read once and kept until next() takes it over or seek() drops it. The
        // members are mutable so that the const tests can look ahead.
        if (!nextRead_) {
            next_ = lex(text_, currentEnd_, nextEnd_);
            nextRead_ = true;
        }
        return next_;
    }
    bool atWord(const char* w, std::size_t ahead = 0) const { return at(ahead).kind == Token::Kind::Word && sameWord(at(ahead).text, w); }
    bool atSymbol(const char* s, std::size_t ahead = 0) const { return at(ahead).kind == Token::Kind::Symbol && at(ahead).text == s; }
    bool atEnd() const { return at().kind == Token::Kind::End; }
    void next()
    {
        // End is never left, so loops may call next() without checking first.
        if (current_.kind == Token::Kind::End)
            return;
        // Makes sure that next_ and nextEnd_ are filled before they are moved into place.
        at(1);
        start_ = currentEnd_;
        current_ = std::move(next_);
        currentEnd_ = nextEnd_;
        nextRead_ = false;
    }
    // Where the token here begins in the text, for seek().
    std::size_t position() const { return start_; }
    void seek(std::size_t position)
    {
        start_ = position;
        current_ = lex(text_, position, currentEnd_);
        // A token read ahead belongs to the old place and must not be used at the new one. The
        // depth is left alone, so seek only between complete constructs, as translate() does.
        nextRead_ = false;
    }

    void expectWord(const char* w)
    {
        if (!atWord(w))
            refuse(std::string("expected ") + w + unexpected());
        next();
    }
    void expectSymbol(const char* s)
    {
        if (!atSymbol(s))
            refuse(std::string("expected ") + s + unexpected());
        next();
    }
    // The tail of a message, with its own leading blank: at the Or of `Between 1 Or 5`,
    // expectWord("and") gives "expected and before 'Or'".
    std::string unexpected() const
    {
        if (atEnd())
            return " at the end";
        return " before '" + at().text + "'";
    }

    // Pairs with leave(); a refusal skips leave(), which does no harm because it ends the parse. A
    // parenthesis takes two levels, one in primary() and one in the condition() inside it, and the
    // outermost condition() takes one: 31 nested parentheses reach level 63, and a 32nd would need
    // 65.
    void enter()
    {
        if (++depth_ > kMaxDepth)
            refuse("it nests more than " + std::to_string(kMaxDepth) + " deep");
    }
    void leave() { --depth_; }

    // A condition: Or of Ands of Nots of predicates.
    Expr condition()
    {
        enter();
        Expr e = conjunction();
        // A loop, so a long chain of Ors adds no depth. The sides are checked only once an Or is
        // met: a lone value passes through unchanged, which lets columns() and orderBy() parse
        // plain fields with this method. A caller that needs a condition must check for it.
        while (atWord("or")) {
            next();
            Expr right = conjunction();
            requireCondition(e);
            requireCondition(right);
            word(e.sql, "OR");
            append(e.sql, right.sql);
            e.field.clear();
        }
        leave();
        return e;
    }

    // In Access `5 And 3` is 1, the bits that 101 and 011 share, while SQL would ask whether both
    // are true. A bare Yes/No field is refused too, since its type is Other.
    static void requireCondition(const Expr& e)
    {
        if (e.type != Type::Condition)
            refuse("And, Or and Not over values work on their bits in Access");
    }

    Expr conjunction()
    {
        Expr e = negation();
        // The And inside `Between 1 And 5` does not reach this loop: predicate() has already taken
        // it with the bounds.
        while (atWord("and")) {
            next();
            Expr right = negation();
            requireCondition(e);
            requireCondition(right);
            word(e.sql, "AND");
            append(e.sql, right.sql);
            e.field.clear();
        }
        return e;
    }

    // Not takes in the whole predicate after it, so `Not Qty = 5` negates the comparison and not
    // Qty. Each Not calls this method again, hence the enter() for each.
    Expr negation()
    {
        if (!atWord("not"))
            return predicate();
        next();
        enter();
        Expr inner = negation();
        leave();
        requireCondition(inner);
        Expr e;
        e.type = Type::Condition;
        word(e.sql, "NOT");
        append(e.sql, inner.sql);
        return e;
    }

    // Tells whether a predicate starts with its operator, its left side left out. `Not` counts
    // only before Between, In or Like; elsewhere it is a negation.
    bool atPredicateOperator() const
    {
        return (at().kind == Token::Kind::Symbol && comparison(at().text)) || atWord("between") || atWord("in") ||
               atWord("is") || atWord("like") || (atWord("not") && (atWord("between", 1) || atWord("in", 1) || atWord("like", 1)));
    }

    Expr predicate()
    {
        // The implicit field is put in afresh for each predicate: for the field Qty, `> 0 And <
        // 100` becomes Qty > 0 AND Qty < 100. A predicate that starts with a value is read as
        // usual.
        Expr left = implicitField && atPredicateOperator() ? fieldExpr(*implicitField, dialect_) : operand();
        if (at().kind == Token::Kind::Symbol && comparison(at().text)) {
            const char* op = comparison(at().text);
            next();
            Expr right = operand();
            // Must come before left.sql is moved away. One comparison is taken and no more: in `1
            // < Qty < 5` the second < is left over, and the caller refuses it.
            comparable(left, right);
            Expr e;
            e.type = Type::Condition;
            e.sql = std::move(left.sql);
            word(e.sql, op);
            append(e.sql, right.sql);
            return e;
        }
        bool negated = false;
        if (atWord("not") && (atWord("between", 1) || atWord("in", 1) || atWord("like", 1))) {
            negated = true;
            next();
        }
        if (atWord("like"))
            refuse("Like matches Access's wildcards, which are not SQL's");
        if (atWord("between")) {
            next();
            // The bounds must be literal numbers, because their order has to be known here.
            const SqlToken low = number();
            expectWord("and");
            const SqlToken high = number();
            if (left.type != Type::Number)
                refuse(left.why.empty() ? "Between is over a value that is not a number" : left.why);
            // `Between 10 And 1` finds 1 to 10 in Access but nothing in SQL. Equal bounds pass.
            if (std::strtod(low.text.c_str(), nullptr) > std::strtod(high.text.c_str(), nullptr))
                refuse("Access takes Between's bounds in either order, SQL in ascending order only");
            Expr e;
            e.type = Type::Condition;
            e.sql = std::move(left.sql);
            if (negated)
                word(e.sql, "NOT");
            word(e.sql, "BETWEEN");
            e.sql.push_back(low);
            word(e.sql, "AND");
            e.sql.push_back(high);
            return e;
        }
        if (atWord("in")) {
            next();
            if (left.type != Type::Number)
                refuse(left.why.empty() ? "In is over a value that is not a number" : left.why);
            Expr e;
            e.type = Type::Condition;
            e.sql = std::move(left.sql);
            if (negated)
                word(e.sql, "NOT");
            word(e.sql, "IN");
            expectSymbol("(");
            word(e.sql, "(");
            // `first` makes the loop run at least once, so `In ()` is refused by number() for want
            // of a value. columns() and orderBy() loop in the same way.
            for (bool first = true; first || atSymbol(","); first = false) {
                if (!first) {
                    next();
                    word(e.sql, ",");
                }
                e.sql.push_back(number());
            }
            expectSymbol(")");
            word(e.sql, ")");
            return e;
        }
        // No look at the type of the left side: a test for Null does not depend on how values
        // compare, so text, dates and Yes/No fields may be tested too.
        if (atWord("is")) {
            next();
            const bool isNot = atWord("not");
            if (isNot)
                next();
            expectWord("null");
            Expr e;
            e.type = Type::Condition;
            e.sql = std::move(left.sql);
            word(e.sql, isNot ? "IS NOT NULL" : "IS NULL");
            return e;
        }
        // With no operator the operand goes up as it is, still carrying `field`, from which
        // columns() names a plain column.
        return left;
    }

    // Values that compare in Access and in the target alike: numbers with numbers, or anything
    // with Null (which makes the comparison Null in both).
    static void comparable(const Expr& left, const Expr& right)
    {
        if (left.type == Type::Null || right.type == Type::Null)
            return;
        for (const Expr* e : {&left, &right})
            if (e->type != Type::Number) {
                // Checked first, because a condition has no `why` of its own: in Access `(Qty > 5)
                // = -1` holds when Qty is 6.
                if (e->type == Type::Condition)
                    refuse("a condition compared as a value is -1 or 0 in Access");
                refuse(e->why.empty() ? "a value of this kind compares differently in the target" : e->why);
            }
    }

    // A number with an optional minus sign.
    SqlToken number()
    {
        std::string sign;
        // The sign and the digits become one token, so `- 5` is written as -5.
        if (atSymbol("-")) {
            sign = "-";
            next();
        }
        if (at().kind != Token::Kind::Number)
            refuse("expected a number" + unexpected());
        SqlToken token{SqlToken::Kind::Number, sign + at().text};
        next();
        return token;
    }

    Expr operand()
    {
        Expr e = primary();
        // A minus found here is a subtraction, since primary() has already taken the sign of a
        // number: `5 -3` is refused, `-3` is not.
        if (at().kind == Token::Kind::Symbol && std::string_view("+-*/\\^&").find(at().text) != std::string_view::npos)
            refuse("arithmetic: Access's / gives fractions of whole numbers and + joins text");
        if (atWord("mod"))
            refuse("arithmetic: Mod rounds its operands in Access");
        return e;
    }

    Expr primary()
    {
        // `token` refers to the current token, which next() replaces; each case must finish with
        // token.text before it moves on.
        const Token& token = at();
        Expr e;
        switch (token.kind) {
        case Token::Kind::Number:
            e.type = Type::Number;
            e.sql.push_back(number());
            return e;
        case Token::Kind::Text:
            e.type = Type::Text;
            e.why = "Access compares text without regard to case and the target does not";
            e.sql.push_back({SqlToken::Kind::Text, token.text});
            next();
            return e;
        case Token::Kind::Date:
            refuse("a #date# is a date in Access and has no literal of the same value in the target");
        case Token::Kind::End:
            refuse("the expression ends early");
        case Token::Kind::Symbol:
            // Only a number may have a sign; `-[Qty]` falls through to the refusal at the end of
            // this case.
            if (token.text == "-" && at(1).kind == Token::Kind::Number) {
                e.type = Type::Number;
                e.sql.push_back(number());
                return e;
            }
            if (token.text == "(") {
                next();
                enter();
                Expr inner = condition();
                leave();
                expectSymbol(")");
                // The type and reason pass through the parentheses, but the field name does not:
                // `([Name])` as a column needs an alias, and Len(([Name])) is refused.
                e.type = inner.type;
                e.why = inner.why;
                word(e.sql, "(");
                append(e.sql, inner.sql);
                word(e.sql, ")");
                return e;
            }
            refuse("'" + token.text + "' where a value belongs");
        case Token::Kind::Word:
            if (sameWord(token.text, "null")) {
                next();
                e.type = Type::Null;
                word(e.sql, "NULL");
                return e;
            }
            if (sameWord(token.text, "true") || sameWord(token.text, "false") || sameWord(token.text, "yes") ||
                sameWord(token.text, "no"))
                refuse("Access's True is -1, the target's is 1 or TRUE");
            // Comes before the keyword test because Left and Right are also keywords of joins:
            // `Left(Name, 2)` is then refused as a function, which is the reason that helps.
            if (atSymbol("(", 1))
                return function();
            if (isKeyword(token.text))
                refuse("'" + token.text + "' where a value belongs");
            [[fallthrough]];
        case Token::Kind::Name:
            return field();
        }
        refuse("an unknown token");
    }

    // Len(text field), the one function that means the same in the target (length()).
    Expr function()
    {
        const std::string name = at().text;
        if (!sameWord(name, "len"))
            refuse("the function " + name + "() has no function of the same meaning in the target");
        next();
        expectSymbol("(");
        // Needed because operand() can lead back here without passing condition(): nested
        // Len(Len(… would otherwise go past the depth limit.
        enter();
        Expr argument = operand();
        leave();
        expectSymbol(")");
        // Needs a plain field, so a literal is refused as well. The result is a Number, and
        // `Len([Code]) = 3` becomes a comparison of length(…) with 3.
        if (argument.field.empty() || (argument.fieldType != dao::kText && argument.fieldType != dao::kMemo))
            refuse("Len() is over something other than a text field");
        Expr e;
        e.type = Type::Number;
        // PostgreSQL's by its schema, as every built-in name (postgres_target.cpp's typeName).
        word(e.sql, dialect_ == Dialect::Postgres ? "pg_catalog.length" : "length");
        word(e.sql, "(");
        append(e.sql, argument.sql);
        word(e.sql, ")");
        return e;
    }

    // A field: [name], name, or qualified by its table: [table].[name].
    Expr field()
    {
        std::string qualifier;
        std::string name = at().text;
        next();
        // Looks past the point before taking it: what was read as the name turns out to be the
        // table when another name follows. A third part, as in a.b.c, is left over for the caller
        // to refuse.
        if (atSymbol(".") && (at(1).kind == Token::Kind::Name || at(1).kind == Token::Kind::Word)) {
            qualifier = name;
            next();
            name = at().text;
            next();
        } else if (atSymbol("!")) {
            refuse("a name with ! refers to a form or control");
        }
        if (!lookup)
            refuse("names a field where a literal belongs");
        const std::optional<ExpressionField> found = lookup(qualifier, name);
        if (!found)
            refuse("it names " + (qualifier.empty() ? "" : qualifier + ".") + name +
                   ", which is no field of the converted tables (or more than one)");
        return fieldExpr(*found, dialect_);
    }

private:
    std::string_view text_;
    std::size_t start_ = 0;      // of the token here, blanks before it included
    Token current_;
    std::size_t currentEnd_ = 0; // the place after it
    mutable Token next_;         // the one after it, once read
    mutable std::size_t nextEnd_ = 0;
    mutable bool nextRead_ = false;
    Dialect dialect_;
    int depth_ = 0;
};

// A table of the query's FROM list, by the name or alias that qualifies its fields.
struct InScope {
    // This is what a qualifier in the query is matched with; `qualifier` is what gets written.
    // Without an alias the two can differ, as a table may have another name in the target.
    std::string key;       // folded alias, or the table's name in the database
    std::string qualifier; // in the target: the alias, or the table's name there
    // Followed by find() and columns(), so the table that the lookup gives must stay in place
    // until translate() returns.
    const Table* table = nullptr;
};

// Translates one query, once: translate() moves the parser to the end and fills scope_. It keeps a
// reference to the table lookup, which must outlive it.
class SelectTranslator {
public:
    SelectTranslator(std::string_view sql, Dialect dialect, const TableLookup& tables)
        : parser_(sql, dialect), dialect_(dialect), tables_(tables)
    {
        // The lookup holds `this`, so the object must not be copied or moved once it is built.
        parser_.lookup = [this](std::string_view qualifier, std::string_view name) { return find(qualifier, name); };
    }

    SqlText translate()
    {
        SqlText out;
        parser_.expectWord("select");
        word(out, "SELECT");
        if (parser_.atWord("distinct") || parser_.atWord("distinctrow"))
            refuse("DISTINCT compares text without regard to case in Access");
        if (parser_.atWord("top"))
            refuse("TOP keeps ties in Access");
        // The FROM list first, for the tables that the columns name.
        const std::size_t columnsStart = parser_.position();
        // Finds the FROM that belongs to this SELECT: one inside parentheses is passed over, and a
        // [from] or 'from' is no Word. If none is found, the text is used up and expectWord()
        // refuses.
        int depth = 0;
        while (!parser_.atEnd() && !(depth == 0 && parser_.atWord("from"))) {
            if (parser_.atSymbol("("))
                ++depth;
            else if (parser_.atSymbol(")"))
                --depth;
            parser_.next();
        }
        parser_.expectWord("from");
        SqlText from;
        word(from, "FROM");
        fromList(from);
        // The tokens are now read out of order: FROM list, back to the columns, then on from here.
        // `from` waits in its own SqlText so that the SQL comes out in the usual order.
        const std::size_t rest = parser_.position();

        parser_.seek(columnsStart);
        columns(out);
        parser_.seek(rest);
        append(out, from);
        if (parser_.atWord("where")) {
            parser_.next();
            const Expr condition = parser_.condition();
            Parser::requireCondition(condition);
            word(out, "WHERE");
            append(out, condition.sql);
        }
        if (parser_.atWord("order")) {
            parser_.next();
            parser_.expectWord("by");
            orderBy(out);
        }
        if (parser_.atSymbol(";"))
            parser_.next();
        // Whatever is left over would be lost from the result without a word, so it is refused;
        // grouping gets a reason of its own.
        if (!parser_.atEnd()) {
            if (parser_.atWord("group") || parser_.atWord("having"))
                refuse("GROUP BY: Access groups text without regard to case");
            refuse("the query has more than a plain SELECT" + parser_.unexpected());
        }
        return out;
    }

private:
    // Looks through the tables read so far, so a join's On sees only those up to its own. A name
    // without a qualifier must occur in just one of them. The result carries the table's qualifier
    // even when the query gave none, so the target cannot read it otherwise.
    std::optional<ExpressionField> find(std::string_view qualifier, std::string_view name) const
    {
        std::optional<ExpressionField> found;
        for (const InScope& entry : scope_) {
            if (!qualifier.empty() && entry.key != folded(qualifier))
                continue;
            for (const Column& column : entry.table->columns) {
                if (folded(column.sourceName) != folded(name))
                    continue;
                if (found)
                    return std::nullopt; // ambiguous
                found = ExpressionField{entry.qualifier, column.name, column.type, column.storage};
            }
        }
        return found;
    }

    void fromList(SqlText& out)
    {
        join(out);
        while (parser_.atSymbol(",")) {
            parser_.next();
            word(out, ",");
            join(out);
        }
    }

    void join(SqlText& out)
    {
        // join() and tableReference() call each other for each parenthesis in the FROM list, so
        // the depth is counted here too. Joins that follow one another stay in the loop and add
        // none.
        parser_.enter();
        tableReference(out);
        for (;;) {
            if (parser_.atWord("right"))
                refuse("a right join");
            const bool left = parser_.atWord("left");
            if (!left && !parser_.atWord("inner"))
                break;
            parser_.next();
            if (parser_.atWord("outer"))
                parser_.next();
            parser_.expectWord("join");
            word(out, left ? "LEFT JOIN" : "INNER JOIN");
            tableReference(out);
            parser_.expectWord("on");
            // Parsed after the right-hand table is in scope_, as the condition nearly always names
            // it.
            const Expr condition = parser_.condition();
            Parser::requireCondition(condition);
            word(out, "ON");
            append(out, condition.sql);
        }
        parser_.leave();
    }

    void tableReference(SqlText& out)
    {
        if (parser_.atSymbol("(")) {
            parser_.next();
            word(out, "(");
            join(out);
            parser_.expectSymbol(")");
            word(out, ")");
            return;
        }
        const Token& token = parser_.at();
        // A table whose name is a keyword has to be in brackets: [order] is a Name and passes, a
        // bare order does not.
        if (token.kind != Token::Kind::Name && !(token.kind == Token::Kind::Word && !isKeyword(token.text)))
            refuse("expected a table" + parser_.unexpected());
        const std::optional<QueryTable> table = tables_(token.text);
        if (!table)
            refuse("it names " + token.text + ", which is no converted table");
        parser_.next();
        if (parser_.atWord("in"))
            refuse("its tables are in another database");
        InScope entry{folded(table->sourceName), table->name, table->table};
        out.push_back({SqlToken::Kind::Name, table->name});
        // An alias counts only after As; in `Orders o` the o is left over and the query is
        // refused.
        if (parser_.atWord("as")) {
            parser_.next();
            const Token& alias = parser_.at();
            if (alias.kind != Token::Kind::Name && alias.kind != Token::Kind::Word)
                refuse("expected an alias" + parser_.unexpected());
            // The alias replaces the table's name in both places, so `Orders.ID` is no longer
            // found after `Orders As o`, as in SQL itself.
            entry.key = folded(alias.text);
            entry.qualifier = alias.text;
            word(out, "AS");
            out.push_back({SqlToken::Kind::Name, alias.text});
            parser_.next();
        }
        // Keys are folded, so the aliases a and A clash. A table joined to itself needs an alias
        // on at least one side.
        for (const InScope& other : scope_)
            if (other.key == entry.key)
                refuse("two tables of the query go by the name " + entry.qualifier);
        scope_.push_back(std::move(entry));
    }

    // Must run after fromList(), since it looks up fields and expands * by scope_. Each column
    // needs a name that stays the same in the target and is used once.
    void columns(SqlText& out)
    {
        std::set<std::string> names;
        // Takes a name for one column of the result, without regard to case: `SELECT ID, id` is
        // refused at the second.
        const auto claim = [&](const std::string& name) {
            if (!names.insert(folded(name)).second)
                refuse("two of its columns are named " + name + ", which the target tells apart by a number only");
        };
        for (bool first = true; first || parser_.atSymbol(","); first = false) {
            if (!first) {
                parser_.next();
                word(out, ",");
            }
            if (parser_.atSymbol("*")) {
                if (scope_.size() != 1)
                    refuse("* over more than one table names its columns otherwise in the target");
                // The * itself is written as it is; its names are claimed so that `SELECT *, ID`
                // is refused when the table has an ID.
                for (const Column& column : scope_.front().table->columns)
                    claim(column.name);
                parser_.next();
                word(out, "*");
                continue;
            }
            const Expr column = parser_.condition();
            append(out, column.sql);
            if (parser_.atWord("as")) {
                parser_.next();
                const Token& alias = parser_.at();
                if (alias.kind != Token::Kind::Name && alias.kind != Token::Kind::Word)
                    refuse("expected a column's name" + parser_.unexpected());
                claim(alias.text);
                word(out, "AS");
                out.push_back({SqlToken::Kind::Name, alias.text});
                parser_.next();
            } else if (!column.field.empty()) {
                claim(column.field);
            } else {
                refuse("a column without a name of its own is named otherwise in the target");
            }
        }
        // The columns must end exactly at the FROM that translate() found; in `SELECT a b FROM t`
        // the b is left over and refused here.
        if (!parser_.atWord("from"))
            refuse("a column is more than an expression" + parser_.unexpected());
    }

    void orderBy(SqlText& out)
    {
        word(out, "ORDER BY");
        for (bool first = true; first || parser_.atSymbol(","); first = false) {
            if (!first) {
                parser_.next();
                word(out, ",");
            }
            const Expr key = parser_.condition();
            // Only numbers sort alike in both, so text, conditions and fields of type Other are
            // refused, each with the closest reason at hand.
            if (key.type != Type::Number)
                refuse("ORDER BY " + (key.type == Type::Text ? std::string("text: Access orders text without regard to case")
                                                               : key.why.empty() ? std::string("a value that orders otherwise in the target") : key.why));
            append(out, key.sql);
            bool descending = false;
            if (parser_.atWord("desc")) {
                descending = true;
                parser_.next();
            } else if (parser_.atWord("asc")) {
                parser_.next();
            }
            // For `Qty DESC` PostgreSQL gets DESC NULLS LAST. SQLite needs no such words: it
            // counts NULL as smaller than any value, which gives Access's order both ways.
            if (descending)
                word(out, "DESC");
            // Access orders Null before every value; PostgreSQL after, unless told.
            if (dialect_ == Dialect::Postgres)
                word(out, descending ? "NULLS LAST" : "NULLS FIRST");
        }
    }

    Parser parser_;
    Dialect dialect_;
    const TableLookup& tables_;
    std::vector<InScope> scope_;
};

// Runs `make` and gives either its SQL or the reason it was refused, never part of both. Other
// exceptions, such as running out of memory, go on to the caller.
template <typename Make>
Translation attempt(Make make)
{
    Translation result;
    try {
        result.sql = make();
    } catch (const Refusal& refusal) {
        result.sql.clear();
        result.refused = refusal.why;
    }
    return result;
}

} // namespace

// Translates a validation rule that must be one whole condition. `field` is given when the rule
// belongs to a field and may leave its name out; a rule that is only a value, such as 5 or a
// Yes/No field, is refused.
Translation translateRule(std::string_view rule, Dialect dialect, const FieldLookup& lookup,
                          const std::optional<ExpressionField>& field)
{
    return attempt([&] {
        Parser parser(rule, dialect);
        parser.lookup = lookup;
        parser.implicitField = field;
        const Expr condition = parser.condition();
        if (!parser.atEnd())
            refuse("unexpected text" + parser.unexpected());
        if (condition.type != Type::Condition)
            refuse("it is a value, not a condition");
        return condition.sql;
    });
}

// Accepts a single literal that suits the field's type and storage, and tells the forms apart by
// the number of tokens, the End token included. Anything worked out, even 1+1, is refused.
Translation translateDefault(std::string_view text, const ExpressionField& field, Dialect dialect)
{
    return attempt([&] {
        const std::vector<Token> tokens = tokenize(text);
        SqlText sql;
        const bool yesNo = field.type == dao::kBoolean;
        // Writes a truth value as the target keeps it, so Access's -1 does not reach the SQL.
        const auto truth = [&](bool value) {
            if (dialect == Dialect::Postgres)
                word(sql, value ? "TRUE" : "FALSE");
            else
                sql.push_back({SqlToken::Kind::Number, value ? "1" : "0"});
        };
        // A number, with an optional minus sign.
        std::size_t first = 0;
        // `-5` gives three tokens (-, 5, End) and first = 1; `5` gives two and first = 0. So first
        // + 2 is the expected count in both cases.
        if (tokens.size() == 3 && tokens[0].kind == Token::Kind::Symbol && tokens[0].text == "-")
            first = 1;
        if (tokens.size() == first + 2 && tokens[first].kind == Token::Kind::Number) {
            const std::string number = (first ? "-" : "") + tokens[first].text;
            if (yesNo) {
                // Compared as text, so other spellings of zero, such as 0.0, are refused along
                // with every other number.
                if (number != "0" && number != "-1")
                    refuse("a Yes/No field's default other than -1 or 0");
                truth(number == "-1");
                return sql;
            }
            // Goes by the spelling, not the value: 5.0 and 1e3 count as fractions and are refused
            // for a whole-number field.
            const bool whole = number.find_first_of(".eE") == std::string::npos;
            if (field.storage == Storage::Integer && !whole)
                refuse("a whole-number field's default with a fraction, which Access rounds");
            // Counts digits without the sign. Any number of 18 digits fits a signed 64-bit
            // integer, while some of 19 do not.
            if (field.storage == Storage::Integer && tokens[first].text.size() > 18)
                refuse("a whole number beyond the field's range");
            if (field.storage == Storage::Decimal && dialect != Dialect::Postgres)
                refuse("Currency and Decimal are kept as exact decimal text in SQLite, which a number default is not");
            if (field.storage != Storage::Integer && field.storage != Storage::Real && field.storage != Storage::Decimal)
                refuse("a number as the default of a field that holds no numbers");
            sql.push_back({SqlToken::Kind::Number, number});
            return sql;
        }
        if (tokens.size() == 2 && tokens[0].kind == Token::Kind::Text) {
            if (field.type != dao::kText && field.type != dao::kMemo)
                refuse("a string as the default of a field that holds no text");
            // The token's text has its quotes removed and doubled quotes made single, so it is the
            // value itself.
            sql.push_back({SqlToken::Kind::Text, tokens[0].text});
            return sql;
        }
        // The words count for Yes/No fields only; on any other field `Yes` falls through to the
        // refusals below.
        if (tokens.size() == 2 && tokens[0].kind == Token::Kind::Word && yesNo) {
            for (const char* yes : {"true", "yes", "on"})
                if (sameWord(tokens[0].text, yes)) {
                    truth(true);
                    return sql;
                }
            for (const char* no : {"false", "no", "off"})
                if (sameWord(tokens[0].text, no)) {
                    truth(false);
                    return sql;
                }
        }
        // Only serves to give a clearer reason for defaults such as Date() or Now(); without it
        // they would be refused as no literal.
        if (tokens.size() >= 2 && tokens[0].kind == Token::Kind::Word && tokens[1].kind == Token::Kind::Symbol &&
            tokens[1].text == "(")
            refuse("the function " + tokens[0].text + "() is worked out by Access for each new record");
        refuse("it is not a literal of the field's type");
        return sql;
    });
}

Translation translateSelect(std::string_view sql, Dialect dialect, const TableLookup& tables)
{
    // The translator is built inside the lambda because its constructor reads the first token and
    // may already refuse.
    return attempt([&] { return SelectTranslator(sql, dialect, tables).translate(); });
}

} // namespace kova::convert
