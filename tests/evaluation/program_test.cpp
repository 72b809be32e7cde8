// Compiled programs: the same effects as the evaluating parse, reuse while the pack is unchanged,
// and recompilation when it changes.
#include "evaluation/program.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "base/runtime.h"
#include "evaluation/compiler.h"
#include "evaluation/driver.h"
#include "language/parser.h"
#include "workspace/host_functions.h"
#include "workspace/number_text.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "workspace/user_functions.h"

namespace zuzizi {
namespace {

// Everything an evaluation leaves behind in a workspace, values as bit patterns.
std::string dump(const Workspace& workspace)
{
    std::ostringstream out;
    const PackList* lists[] = {&workspace.packs, &workspace.functionPacks};
    for (const PackList* list : lists) {
        for (const Pack& pack : *list) {
            out << "pack " << pack.name << "/" << pack.handle << "\n";
            for (const Expression& statement : pack.expressions) {
                out << " " << statement.name << "=" << statement.text << " "
                    << std::bit_cast<std::uint64_t>(statement.value) << "\n";
            }
            for (const Symbol& symbol : pack.symbols) {
                const double* value = std::get_if<double>(&symbol.value);
                out << " symbol " << symbol.name << " " << static_cast<int>(symbol.kind) << " "
                    << (value != nullptr ? std::bit_cast<std::uint64_t>(*value) : 0) << "\n";
            }
        }
    }
    return out.str();
}

// Two workspaces given the same declarations: one evaluates through programs, the other through
// the evaluating parse.
class TwoWorkspaces : public ::testing::Test {
protected:
    void TearDown() override { useReferenceEvaluation(false); }

    void declare(std::string_view function, PackKind kind = PackKind::kFunction)
    {
        for (Workspace* workspace : {&compiled, &reference}) {
            ErrorCode status = ErrorCode::kOk;
            ASSERT_NE(declareUserFunction(workspace->functionPacks, function, kind, status),
                      nullptr)
                << function;
        }
    }

    void add(std::string_view text)
    {
        for (Workspace* workspace : {&compiled, &reference}) {
            ErrorCode status = ErrorCode::kOk;
            if (findPack(workspace->packs, 1, "") == nullptr) {
                ASSERT_NE(createPack(workspace->packs, workspace->functionPacks, 1, "",
                                     PackKind::kHost, status),
                          nullptr);
            }
            ASSERT_TRUE(addStatements(*workspace, 1, "", text, status)) << text;
        }
    }

    // Evaluates both up to `target`; the statuses, effects and places of a failure must agree.
    // The status is returned.
    int evaluate(std::string_view target)
    {
        ErrorCode compiledStatus = ErrorCode::kOk;
        ErrorCode referenceStatus = ErrorCode::kOk;
        FailureLocation compiledPlace;
        FailureLocation referencePlace;
        useReferenceEvaluation(true);
        (void)evaluateToStatement(reference, 1, "", target, referencePlace, referenceStatus);
        useReferenceEvaluation(false);
        (void)evaluateToStatement(compiled, 1, "", target, compiledPlace, compiledStatus);
        EXPECT_EQ(toInt(compiledStatus), toInt(referenceStatus));
        EXPECT_EQ(dump(compiled), dump(reference));
        EXPECT_EQ(compiledPlace.statement, referencePlace.statement);
        EXPECT_EQ(compiledPlace.offset, referencePlace.offset);
        EXPECT_EQ(compiledPlace.name, referencePlace.name);
        lastPlace = compiledPlace;
        return toInt(compiledStatus);
    }

    FailureLocation lastPlace;  // where the latest evaluate() failed

    Pack& compiledPack() { return *findPack(compiled.packs, 1, ""); }

    // The program the compiled pack ran last for `target`.
    const Program* programFor(std::string_view target) { return programOf(compiledPack(), target); }

    // The program `pack` keeps for `target`, nullptr for none.
    static const Program* programOf(const Pack& pack, std::string_view target)
    {
        if (!pack.programs) return nullptr;
        for (const auto& program : pack.programs->programs) {
            if (program->target == target) return program.get();
        }
        return nullptr;
    }

    Workspace compiled;
    Workspace reference;
};

TEST_F(TwoWorkspaces, EveryEffectMatchesTheEvaluatingParse)
{
    const struct {
        const char* text;
        const char* target;
        int status;
    } cases[] = {
        {"a=2;b=a*3", "b", 0},
        {"x=1;y=x/0;z=5", "z", 1027},  // x keeps 1, z is not reached
        {"x=2,3", "x", 1321},          // the assignment is a default reduction before the comma
        {"x=1/0,", "x", 1027},
        {"p=q+1;q=2", "q", 1035},
        {"p=2x;x=3", "x", 1035},
        {"r=2E3+E3-2E-3+2^3E1+E2^3", "r", 0},
        {"r=-2^2+2^-1+3!+0.5!-7\\2+(-7)%3", "r", 0},
        {"r=7.5\\2", "r", 1032},
        {"r=7%0.5", "r", 1029},
        {"r=E400", "r", 1025},
        {"r=-E400", "r", 1025},
        {"r=(-8)^(1/3)", "r", 1026},
        {"r=1.2.3", "r", 1033},
        {"r=sin+1", "r", 1036},
        {"r=sin'x", "r", 1301},
        {"r=atan2$(0,1)", "r", 1545},
        {"r=nthroot'(8,3)", "r", 1306},
        {"r=atan2(1)", "r", 1038},
        {"m=2(3)(4)x;x=1", "x", 1035},
        {"r=nthroot(8,3.9)+besselj(1.5,2)+betai(1,2,0.5)+max(3,4)", "r", 0},
        {"r=sin'(1)+sin$(0,1)+atan2'(1,2)", "r", 0},
        {"a=-1.5E-05;b=1E400;c=3", "c", 1025},  // number statements, one out of range
        {"a=1;b=a+sqrt(-1)*2;c=b", "c", 1026},  // a failure report names the built-in
        {"a=1;b=a+nope;c=b", "c", 1035},        // and the name the lexer could not resolve
        {"a=gamma(-1)", "a", 1280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        compiled = Workspace{};
        reference = Workspace{};
        add(c.text);
        EXPECT_EQ(evaluate(c.target), c.status);
        EXPECT_EQ(evaluate(c.target), c.status);  // again, from what the first run left
    }
}

TEST_F(TwoWorkspaces, UserFunctionsReceiveTheArgumentsAsTheirTextGivesThem)
{
    declare("f(x)=x*3");
    declare("g(x,y)=f(x)-y^2");
    declare("k()=2.5", PackKind::kConstant);
    declare("d(x)=1/x");
    add("a=f(1/3);b=g(1E15,0.00001);c=f(f(2))+k;e=f'(2)+f$(0,1)+g'(1,2);h=d(0)");
    EXPECT_EQ(evaluate("e"), 0);
    EXPECT_EQ(evaluate("e"), 0);
    EXPECT_EQ(evaluate("h"), 1027);
    EXPECT_EQ(compiledPack().expressions.front().value, 0.333333333333333 * 3);
}

TEST_F(TwoWorkspaces, AProgramStaysWhileThePackIsUnchangedAndANumberIsItsData)
{
    add("a=2;b=a*a+1;c=b-a");
    ASSERT_EQ(evaluate("c"), 0);
    ASSERT_EQ(evaluate("c"), 0);  // the first run created the variables: compiled once more
    const Program* settled = programFor("c");
    ASSERT_NE(settled, nullptr);
    EXPECT_EQ(evaluate("c"), 0);
    EXPECT_EQ(programFor("c"), settled);

    for (Workspace* workspace : {&compiled, &reference}) {
        ErrorCode status = ErrorCode::kOk;
        ASSERT_TRUE(setStatementNumber(*workspace, 1, "", "a", -0.125, status));
    }
    EXPECT_EQ(evaluate("c"), 0);
    EXPECT_EQ(programFor("c"), settled);
    EXPECT_EQ(findExpression(compiledPack(), "c")->value, 1.015625 + 0.125);
}

// A number of another length in a data slot moves the text after it: a failure is placed anew.
TEST_F(TwoWorkspaces, AFailureAfterANumberOfAnotherLengthIsPlacedAlike)
{
    add("a=2;b=a*3;c=b/(a-a)");
    EXPECT_EQ(evaluate("c"), 1027);
    EXPECT_EQ(evaluate("c"), 1027);
    for (Workspace* workspace : {&compiled, &reference}) {
        ErrorCode status = ErrorCode::kOk;
        ASSERT_TRUE(setStatementNumber(*workspace, 1, "", "a", 1.0 / 3.0, status));
    }
    EXPECT_EQ(evaluate("c"), 1027);
}

TEST_F(TwoWorkspaces, EveryChangeOfWhatAProgramReadsRecompilesIt)
{
    declare("f(x)=x+1");
    add("a=2;b=f(a);c=b*2");
    ASSERT_EQ(evaluate("c"), 0);
    ASSERT_EQ(evaluate("c"), 0);
    // Which program must be new after the change: c's in the host pack, f's own, or neither (an
    // initial value is read at run time, and a statement after c is not part of c's program).
    enum Recompiled { kHostPack, kFunction, kNeither };
    const struct {
        const char* label;
        void (*change)(Workspace&);
        Recompiled recompiled = kHostPack;
    } changes[] = {
        {"text replaced",
         [](Workspace& w) {
             ErrorCode s = ErrorCode::kOk;
             ASSERT_TRUE(replaceStatements(w, 1, "", "b=f(a)*10", s));
         }},
        {"number replaced by an expression",
         [](Workspace& w) {
             ErrorCode s = ErrorCode::kOk;
             ASSERT_TRUE(replaceStatements(w, 1, "", "a=3+1", s));
         }},
        {"function body set",
         [](Workspace& w) {
             ErrorCode s = ErrorCode::kOk;
             ASSERT_TRUE(setUserFunctionBody(w.functionPacks, "f", "x-1", s));
         },
         kFunction},
        {"initial value",
         [](Workspace& w) {
             ErrorCode s = ErrorCode::kOk;
             ASSERT_TRUE(setInitialValue(w, 1, "", "c", 100, s));
         },
         kNeither},
        {"statement deleted",
         [](Workspace& w) {
             ErrorCode s = ErrorCode::kOk;
             ASSERT_TRUE(deleteStatement(w, 1, "", "a", s));
         }},
        {"statement added back after",
         [](Workspace& w) {
             ErrorCode s = ErrorCode::kOk;
             ASSERT_TRUE(addStatements(w, 1, "", "a=5", s));
         },
         kNeither},
        {"function deleted",
         [](Workspace& w) {
             ErrorCode s = ErrorCode::kOk;
             ASSERT_TRUE(deleteUserFunction(w.functionPacks, "f", s));
         }},
    };
    // A fresh program is made while the old one is still kept, so a new address shows that the
    // change recompiled; a stale program would keep its address.
    auto program = [this](Recompiled which) {
        return which == kFunction
                   ? programOf(*findPack(compiled.functionPacks, 0, "f"), kResultName)
                   : programFor("c");
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.label);
        evaluate("c");
        const Program* before = program(c.recompiled);
        ASSERT_NE(before, nullptr);
        c.change(compiled);
        c.change(reference);
        evaluate("c");
        if (c.recompiled != kNeither) {
            EXPECT_NE(program(c.recompiled), before);
        }
        evaluate("a");
    }
}

// A function that calls itself (the cycle check is not asked here) ends at the depth guard in both;
// the inner calls compile its program again while the outer ones still run theirs.
// A thread sanitizer's memory grows with the square of the nesting, 7 GB for a descent to the
// count guard: under it the recursion runs on a 3 MiB stack, where the stack guard ends it some two
// thousand levels down; elsewhere on the calling thread.
template <class Work>
void onGuardedStack(Work work)
{
#if defined(__SANITIZE_THREAD__)
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, std::size_t{3} << 20), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<Work*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
#else
    work();
#endif
}

TEST_F(TwoWorkspaces, RecursionEndsAtTheDepthGuardWhileOuterRunsKeepTheirPrograms)
{
    declare("r(x)=x");
    add("a=r(1)");
    for (Workspace* workspace : {&compiled, &reference}) {
        ErrorCode status = ErrorCode::kOk;
        ASSERT_TRUE(setUserFunctionBody(workspace->functionPacks, "r", "r(x+1)+1", status));
    }
    int statuses[2] = {0, 0};
    Workspace* sides[2] = {&compiled, &reference};
    for (int side = 0; side < 2; ++side) {
        useReferenceEvaluation(side == 1);
        onGuardedStack([&] {
            ErrorCode status = ErrorCode::kOk;
            (void)evaluatePack(*findPack(sides[side]->packs, 1, ""), sides[side]->functionPacks,
                               "a", status);
            statuses[side] = toInt(status);
        });
    }
    useReferenceEvaluation(false);
    EXPECT_EQ(statuses[0], 1);
    EXPECT_EQ(statuses[1], 1);
}

// A call with a wrong number of arguments keeps its syntax-error status and names the function.
TEST_F(TwoWorkspaces, WrongArgumentCountsNameTheFunction)
{
    declare("g(x)=x");
    declare("h(x,y)=x*y");
    const struct {
        const char* statement;
        int status;
        std::int32_t offset;
        const char* name;
    } cases[] = {
        {"a=g(1,2)", 1321, 3, "g"},    {"a=atan2(1)", 1038, 7, "atan2"},
        {"a=1+h(g(1))", 1038, 8, "h"}, {"a=h(1,2,3)", 1321, 5, "h"},
        {"a=g(1+)", 1038, 4, ""},      {"a=(1,2)", 1321, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        for (Workspace* workspace : {&compiled, &reference}) {
            ErrorCode status = ErrorCode::kOk;
            if (findPack(workspace->packs, 1, "") != nullptr) {
                ASSERT_TRUE(deleteAllStatements(*workspace, 1, "", status));
            }
        }
        add(c.statement);
        EXPECT_EQ(evaluate("a"), c.status);
        EXPECT_EQ(lastPlace.offset, c.offset);
        EXPECT_EQ(lastPlace.name, c.name);
    }
}

// Asks for a stop while it runs, as qvStopEvaluation would from the host's thread.
double requestStop(const double*, std::int32_t, void* userData, std::int32_t*)
{
    ++*static_cast<int*>(userData);
    stopFlag().store(1);
    return 1.0;
}

// The stop is seen as soon as the host function returns, in both, also inside a user function.
TEST_F(TwoWorkspaces, AStopEndsTheEvaluationWhenAHostFunctionReturns)
{
    int calls[2] = {0, 0};
    Workspace* sides[2] = {&compiled, &reference};
    for (int side = 0; side < 2; ++side) {
        ErrorCode status = ErrorCode::kOk;
        ASSERT_NE(declareHostFunction(sides[side]->packs, sides[side]->functionPacks, "stopper",
                                      HostBinding{requestStop, &calls[side], 1}, status),
                  nullptr);
    }
    declare("u(x)=stopper(x)+1");
    add("a=stopper(1);b=u(2);c=stopper(3)");
    EXPECT_EQ(evaluate("c"), 3);
    stopFlag().store(0);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
}

// A statement name the lexer splits: "x1y=3" after x1 is the product x1*(y=3), which both
// evaluate, dropping its value and assigning y; x1y itself keeps no value.
TEST_F(TwoWorkspaces, AStatementNameReadAsSeveralNamesEvaluatesAsTheParseDoes)
{
    add("x1=2;x1y=3;r=x1+y");
    // The first evaluation of a pack may be a parse; the second runs the program.
    EXPECT_EQ(evaluate("r"), 0);
    EXPECT_EQ(evaluate("r"), 0);
    EXPECT_NE(programFor("r"), nullptr);
    EXPECT_EQ(lastPlace.offset, -1);
    const Expression* r = findExpression(compiledPack(), "r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, 5.0);
    EXPECT_EQ(findExpression(compiledPack(), "x1y")->value, 0.0);
}

// Texts no statement entry accepts (inner assignments) still compile to the parse's effects.
TEST(Program, InnerAssignmentsStoreAsTheParseStores)
{
    const char* const texts[] = {
        "z=(w=4)+1;",  // w is created by the lexer, has no statement, holds 4
        "a=1;b=(a=a+1)*(a=a*10);c=a;",
        "x=2+y=3;y=y+1;",    // the assignment takes everything to its right
        "q=(n=1/0)+(m=2);",  // n is created, the division fails, m is never read
        "u=(v=E400);",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Pack packs[2];
        FunctionPacks functionPacks;
        ErrorCode statuses[2] = {ErrorCode::kOk, ErrorCode::kOk};
        for (int side = 0; side < 2; ++side) {
            std::string_view rest = text;
            while (!rest.empty()) {
                std::size_t equals = rest.find('=');
                std::size_t end = rest.find(';');
                packs[side].expressions.push_back(
                    Expression{std::string(rest.substr(0, equals)),
                               std::string(rest.substr(equals + 1, end - equals - 1)), 0.0});
                rest.remove_prefix(end + 1);
            }
            useReferenceEvaluation(side == 1);
            for (int run = 0; run < 2; ++run) {
                (void)evaluatePack(packs[side], functionPacks, packs[side].expressions.back().name,
                                   statuses[side]);
            }
        }
        useReferenceEvaluation(false);
        EXPECT_EQ(toInt(statuses[0]), toInt(statuses[1]));
        Workspace shown[2];
        for (int side = 0; side < 2; ++side) {
            shown[side].packs.push_back(std::move(packs[side]));
        }
        EXPECT_EQ(dump(shown[0]), dump(shown[1]));
    }
}

}  // namespace
}  // namespace zuzizi
