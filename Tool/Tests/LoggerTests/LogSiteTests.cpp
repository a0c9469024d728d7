/*
 * Checks that a compiler's function signature is cut down to a plain qualified name, first on
 * literal strings and then on real call sites. The parameterised cases hand their text straight to
 * LogSite::readableFunction, so their result does not depend on which compiler builds the test.
 * The last test takes std::source_location::current() inside a test body, a lambda, a template, an
 * operator and a coroutine, and compares the LogSite made from it. Its expected names use GCC's
 * {anonymous} spelling.
 */
#include <Logger/LogSite.h>

#include <Support/AwaitHelpers.h>

#include <QCoro/QCoroTask>

#include <Support/QtPrinters.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SignatureCase
{
    const char *signature;
    const char *readable;
};

// The test's name: the signature up to its template-argument bindings, whose brackets test
// runners take apart.
void PrintTo(const SignatureCase &value, std::ostream *out)
{
    // Without bindings, find gives npos and substr keeps the whole text. "std::vector<T>
    // ns::Type::list(T) [with T = double]" prints as "std::vector<T> ns::Type::list(T)".
    const std::string_view signature(value.signature);
    *out << (signature.empty() ? "(empty)" : signature.substr(0, signature.find(" [")));
}


class ReadableFunction : public testing::TestWithParam<SignatureCase>
{
};

TEST_P(ReadableFunction, DropsReturnTypeParametersAndQualifiers)
{
    EXPECT_EQ(LogSite::readableFunction(GetParam().signature), GetParam().readable);
}

// The forms GCC gives std::source_location::function_name().
INSTANTIATE_TEST_SUITE_P(
    CompilerSignatures, ReadableFunction,
    testing::Values(SignatureCase{"int main()", "main"}, SignatureCase{"void ns::Type::method(int) const", "ns::Type::method"},
                    SignatureCase{"static int ns::Type::make()", "ns::Type::make"},
                    SignatureCase{"QCoro::Task<void> ns::Type::run(const QString&, std::function<void(int)>)", "ns::Type::run"},
                    SignatureCase{"ns::Type::Type()", "ns::Type::Type"}, SignatureCase{"ns::Type::~Type()", "ns::Type::~Type"},
                    SignatureCase{"std::vector<T> ns::Type::list(T) [with T = double]", "ns::Type::list"},
                    SignatureCase{"std::map<K, std::__cxx11::basic_string<char> > ns::Box<K>::get(const K&) [with K = int]",
                                  "ns::Box<K>::get"},
                    SignatureCase{"ns::Type::run()::<lambda(int)>", "ns::Type::run::<lambda>"},
                    SignatureCase{"ns::Type::run()::<lambda()>::<lambda(auto:1)> [with auto:1 = int]",
                                  "ns::Type::run::<lambda>::<lambda>"},
                    SignatureCase{"ns::Type::run() const::<lambda()>", "ns::Type::run::<lambda>"},
                    SignatureCase{"ns::Type::run() volatile &&::<lambda()>", "ns::Type::run::<lambda>"},
                    SignatureCase{"bool ns::Type::operator<(const ns::Type&) const", "ns::Type::operator<"},
                    SignatureCase{"ns::Type& ns::Type::operator<<(int)", "ns::Type::operator<<"},
                    SignatureCase{"void ns::Type::operator()()", "ns::Type::operator()"},
                    SignatureCase{"int* ns::Type::operator->()", "ns::Type::operator->"},
                    SignatureCase{"ns::Type::operator bool() const", "ns::Type::operator bool"},
                    SignatureCase{"ns::Type::operator std::vector<int>() const", "ns::Type::operator std::vector<int>"},
                    SignatureCase{"static void* ns::Type::operator new(std::size_t)", "ns::Type::operator new"},
                    SignatureCase{"bool ns::operator==(const A&, const A&)", "ns::operator=="},
                    SignatureCase{"void {anonymous}::helper()", "{anonymous}::helper"},
                    SignatureCase{"decltype(auto) ns::value()", "ns::value"},
                    // A coroutine's body, as GCC 12 names it.
                    SignatureCase{"void ns::S::run(ns::S::run(int)::_ZN2ns1S3runEi.Frame*)", "ns::S::run"},
                    // Not taken apart: shown as given.
                    SignatureCase{"void (* table())(int)", "void (* table())(int)"}, SignatureCase{"", ""}));

// Gives Widget::later() something to await, so its location is taken after a co_await.
QCoro::Task<void> nothing()
{
    co_return;
}

struct Widget
{
    LogSite fromLambda() const
    {
        // The location is taken inside the lambda's body, so the name must end in ::<lambda> after
        // the enclosing method.
        return [] { return LogSite(std::source_location::current()); }();
    }
    // Called with 2.5, so T is double and the signature carries a template binding that must not
    // reach the name.
    template<typename T>
    LogSite generic(T) const
    {
        return std::source_location::current();
    }
    LogSite operator()() const { return std::source_location::current(); }
    QCoro::Task<LogSite> later() const
    {
        co_await nothing();
        co_return LogSite(std::source_location::current());
    }
};

TEST(LogSite, NamesTheCallerReadably)
{
    // clang-format off
    const LogSite site = std::source_location::current(); const unsigned line = __LINE__;
    // clang-format on
    EXPECT_EQ(site.function, "{anonymous}::LogSite_NamesTheCallerReadably_Test::TestBody");
    // Holds only while the declaration of site and the __LINE__ read share one source line, which
    // is why formatting is switched off around them.
    EXPECT_EQ(site.line, line);
    EXPECT_EQ(site.file, QString::fromUtf8(__FILE__));

    const Widget widget;

    EXPECT_EQ(widget.fromLambda().function, "{anonymous}::Widget::fromLambda::<lambda>");
    EXPECT_EQ(widget.generic(2.5).function, "{anonymous}::Widget::generic");
    EXPECT_EQ(widget().function, "{anonymous}::Widget::operator()");
    // The coroutine has to run to its co_return before there is a LogSite to compare. Its name
    // must read like that of an ordinary method, with no trace of the coroutine frame.
    EXPECT_EQ(TestSupport::await(widget.later()).function, "{anonymous}::Widget::later");
}

} // namespace
