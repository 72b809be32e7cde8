// QV-Zuzizi: header-only C++17 interface over the C exports of zuzizi.h.
//
// - Every failing status becomes a zuzizi::Error carrying the code and qvGetStatusText's sentence
//   ("host function status N" for a host's own code), with what the evaluation tells of it: the
//   message of a host function's exception, or "g takes 1 argument" for a call of g that does not.
// - zuzizi::Pack declares a pack in its constructor and deletes it in its destructor, after
//   stopping the evaluation it started.
// - Pack::evaluate blocks until the evaluation's report, stopping it after an optional timeout;
//   Pack::evaluateAsync returns a std::future<int> of the status instead; Pack::series evaluates
//   once per value of a variable and returns the values and statuses.
// - zuzizi::HostFunction makes any callable of 0 to 3 doubles, captures included, a function of
//   the expression language for as long as the object lives, and after that only while a user
//   function still calls it.
//
// The library has one workspace and one evaluation at a time per process, so these objects share
// it: an evaluation requested while one runs (from another thread, or from inside a host
// function) is refused with QV_BUSY (an Error).
//
//     zuzizi::HostFunction scale("scale", [factor](double x) { return factor * x; });
//     zuzizi::Pack pack("P");
//     pack.add("a = 2; r = scale(a) + sin(30)");
//     pack.evaluate("r");
//     double r = pack.value("r");
#ifndef ZUZIZI_ZUZIZI_HPP
#define ZUZIZI_ZUZIZI_HPP

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace zuzizi {

// Statuses from here up belong to the host: the library's catalogue never uses them.
inline constexpr std::int32_t kFirstHostStatus = 65536;

// The status an exception escaping a host function's callable becomes, unless it is an Error with
// a code of its own.
inline constexpr std::int32_t kHostExceptionStatus = kFirstHostStatus;

// A nonzero status of the library (or of a host function): code() and the library's sentence, or
// "host function status N" for a code from kFirstHostStatus up; `detail`, when given, follows
// after ": ".
class Error : public std::runtime_error {
public:
    explicit Error(std::int32_t code) : Error(code, std::string()) {}

    Error(std::int32_t code, const std::string& detail)
        : std::runtime_error(describe(code, detail)), code_(code)
    {
    }

    [[nodiscard]] std::int32_t code() const noexcept { return code_; }

private:
    static std::string describe(std::int32_t code, const std::string& detail)
    {
        std::string text = code >= kFirstHostStatus
                               ? "host function status " + std::to_string(code)
                               : std::string(qvGetStatusText(code));
        if (!detail.empty()) text.append(": ").append(detail);
        return text;
    }

    std::int32_t code_;
};

// Throws Error for any status but QV_OK.
inline void check(std::int32_t status)
{
    if (status != QV_OK) throw Error(status);
}

namespace detail {

// The identity of a pack: its handle and its name.
using PackIdentity = std::pair<std::int32_t, std::string>;

// The one receiver of evaluation reports: the library calls one plain function per evaluation,
// without a pointer of the host's, and runs one evaluation at a time. A stop after an evaluation
// has ended (a timeout that expires as it ends) still calls it a second time, with QV_STOPPED:
// with no promise waiting, that report is dropped.
class Reports {
public:
    // Makes `promise` the receiver of the next report, that of an evaluation of pack `owner`. A
    // report still owed by a worker that outlasted a stop is let in first, so that it is not taken
    // for the new evaluation's. Throws Error(QV_BUSY) while an evaluation started here still owes
    // its report.
    void expect(std::shared_ptr<std::promise<int>> promise, PackIdentity owner)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (pending_ != nullptr) throw Error(QV_BUSY);
        if (lateReportPossible_ && qvGetNumPacks() >= 0) {
            // Nothing comes when the worker ended inside a numerical loop: the wait is bounded.
            arrived_.wait_for(lock, std::chrono::milliseconds(500), [this] { return lateSeen_; });
            lateReportPossible_ = false;
        }
        lateSeen_ = false;
        pending_ = std::move(promise);
        owner_ = std::move(owner);
    }

    // True while an evaluation of pack `owner` started here still owes its report.
    [[nodiscard]] bool owes(const PackIdentity& owner)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_ != nullptr && owner_ == owner;
    }

    // Forgets `promise` when its evaluation did not start.
    void withdraw(const std::shared_ptr<std::promise<int>>& promise)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_ == promise) pending_.reset();
    }

    // Runs on the worker: after set_value it touches nothing of this object, whose waiter may
    // then return and end the program.
    void deliver(std::int32_t status)
    {
        std::shared_ptr<std::promise<int>> receiver;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            receiver = std::move(pending_);
            pending_.reset();
            if (receiver == nullptr) lateSeen_ = true;
            arrived_.notify_all();
        }
        if (receiver != nullptr) receiver->set_value(status);
    }

    // Stops the running evaluation: the library reports QV_STOPPED at once; a worker still running
    // after the stop's wait may report again later.
    void stop()
    {
        qvStopEvaluation();
        std::lock_guard<std::mutex> lock(mutex_);
        if (qvGetNumPacks() < 0) lateReportPossible_ = true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::shared_ptr<std::promise<int>> pending_;
    PackIdentity owner_;
    bool lateReportPossible_ = false;
    bool lateSeen_ = false;
};

// Never destroyed: a worker that outlasted a stop may still report while the program ends.
inline Reports& reports()
{
    static Reports* instance = new Reports;
    return *instance;
}

inline void onEvaluated(std::int32_t status)
{
    reports().deliver(status);
}

// True on a thread while it runs a host function's callable: the library is busy there until the
// callable returns, so nothing may wait for the evaluation to end.
inline bool& insideHostFunction()
{
    thread_local bool inside = false;
    return inside;
}

// The message of the exception a host function's callable ended the latest evaluation with.
class HostFailure {
public:
    void record(std::string_view message) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            message_.assign(message);
        } catch (...) {
            message_.clear();  // no room for it: the status alone tells
        }
    }

    // Records the detail an Error of the host's own code carries after its sentence, if any.
    void recordDetail(const Error& error) noexcept
    {
        try {
            const std::string sentence = std::string(Error(error.code()).what()) + ": ";
            const std::string_view text = error.what();
            if (text.size() > sentence.size() && text.compare(0, sentence.size(), sentence) == 0) {
                record(text.substr(sentence.size()));
            }
        } catch (...) {
            // No room to compare: the status alone tells.
        }
    }

    // The message, forgotten; "" when there is none.
    [[nodiscard]] std::string take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string message;
        message.swap(message_);
        return message;
    }

private:
    std::mutex mutex_;
    std::string message_;
};

// Never destroyed, as reports(): a late worker's host function may still record.
inline HostFailure& hostFailure()
{
    static HostFailure* instance = new HostFailure;
    return *instance;
}

// Starts a request of pack `owner` with `start(callback)`, an export that reports once through
// the callback; the future receives that report. Throws Error when the request is refused.
template <class Start>
std::future<int> startRequest(PackIdentity owner, Start&& start)
{
    auto promise = std::make_shared<std::promise<int>>();
    std::future<int> status = promise->get_future();
    reports().expect(promise, std::move(owner));
    (void)hostFailure().take();  // an earlier evaluation's message is not this one's
    const std::int32_t started = start(onEvaluated);
    if (started != QV_OK) {
        reports().withdraw(promise);
        throw Error(started);
    }
    return status;
}

// Waits for `status`; after `timeout`, stops the request first.
inline int awaitReport(std::future<int>& status,
                       const std::optional<std::chrono::milliseconds>& timeout)
{
    if (timeout && status.wait_for(*timeout) == std::future_status::timeout) reports().stop();
    return status.get();
}

// The number of doubles `Callable` takes: the first count from 0 to 3 it can be called with.
template <class Callable>
constexpr int parameterCountOf()
{
    if constexpr (std::is_invocable_r_v<double, Callable&>) {
        return 0;
    } else if constexpr (std::is_invocable_r_v<double, Callable&, double>) {
        return 1;
    } else if constexpr (std::is_invocable_r_v<double, Callable&, double, double>) {
        return 2;
    } else if constexpr (std::is_invocable_r_v<double, Callable&, double, double, double>) {
        return 3;
    } else {
        return -1;
    }
}

// "g takes 1 argument": the detail of a call of `name` with a wrong number of arguments, or ""
// when the library knows no function of that name.
inline std::string argumentCountText(const char* name)
{
    std::int32_t count = -1;
    if (name[0] == '\0' || qvGetFunctionParameterCount(name, &count) != QV_OK) return "";
    if (count == 0) return std::string(name) + " takes no arguments";
    return std::string(name) + " takes " + std::to_string(count) +
           (count == 1 ? " argument" : " arguments");
}

// The Error of an evaluation that ended with `status`, with what the library and the host
// functions tell of it.
inline Error evaluationError(std::int32_t status)
{
    if (status >= kFirstHostStatus) {
        const std::string message = hostFailure().take();
        if (!message.empty()) return Error(status, message);
    } else if (status == QV_SYNTAX_ERROR_AT_COMMA || status == QV_SYNTAX_ERROR) {
        char statement[QV_SLOT_SIZE] = {};
        char name[QV_SLOT_SIZE] = {};
        std::int32_t offset = -1;
        if (qvGetFailure(statement, &offset, name) == status) {
            return Error(status, argumentCountText(name));
        }
    }
    return Error(status);
}

using HostCall = std::function<double(const double*)>;

// The callables of destroyed HostFunctions that the library still held, because a user function
// called them, each with its name. Never destroyed: a worker may still call one while the program
// ends.
class Orphans {
public:
    // Keeps `call`, which the library may still call as the host function `name`.
    void keep(const std::string& name, std::unique_ptr<HostCall> call) noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            kept_.emplace_back(name, std::move(call));
        } catch (...) {
            (void)call.release();  // no room to record it: it still must not be freed
        }
    }

    // Deletes each kept host function that nothing calls any more, which frees its name, and then
    // its callable; one still called, or any while an evaluation runs, stays for a later try.
    void release() noexcept
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto kept = kept_.begin(); kept != kept_.end();) {
            const std::int32_t status = qvDeleteHostFunction(kept->first.c_str());
            if (status == QV_OK || status == QV_PACK_NOT_FOUND) {
                kept = kept_.erase(kept);
            } else {
                ++kept;
            }
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::unique_ptr<HostCall>>> kept_;
};

inline Orphans& orphans()
{
    static Orphans* instance = new Orphans;
    return *instance;
}

template <class Callable>
HostCall bindArguments(Callable&& callable)
{
    using Stored = std::decay_t<Callable>;
    constexpr int count = parameterCountOf<Stored>();
    static_assert(count >= 0, "a host function takes 0 to 3 doubles and returns a double");
    Stored f(std::forward<Callable>(callable));
    if constexpr (count == 0) {
        return [f = std::move(f)](const double*) mutable { return double(f()); };
    } else if constexpr (count == 1) {
        return [f = std::move(f)](const double* x) mutable { return double(f(x[0])); };
    } else if constexpr (count == 2) {
        return [f = std::move(f)](const double* x) mutable { return double(f(x[0], x[1])); };
    } else {
        return [f = std::move(f)](const double* x) mutable { return double(f(x[0], x[1], x[2])); };
    }
}

// Runs the callable that `userData` holds. Nothing may unwind into the library: an Error keeps its
// code (0 and QV_STOPPED, which would end the evaluation without a report, excepted), any other
// exception becomes kHostExceptionStatus. The message of a standard exception, or the detail of an
// Error of the host's own code, is kept for the evaluation's Error.
inline double callHost(const double* arguments, std::int32_t, void* userData, std::int32_t* status)
{
    struct Inside {
        Inside() { insideHostFunction() = true; }
        ~Inside() { insideHostFunction() = false; }
    } inside;
    try {
        return (*static_cast<HostCall*>(userData))(arguments);
    } catch (const Error& error) {
        const bool own = error.code() != QV_OK && error.code() != QV_STOPPED;
        *status = own ? error.code() : kHostExceptionStatus;
        if (own) hostFailure().recordDetail(error);
    } catch (const std::exception& error) {
        *status = kHostExceptionStatus;
        hostFailure().record(error.what());
    } catch (...) {
        *status = kHostExceptionStatus;
    }
    return 0.0;
}

// Retries `operation` while an evaluation owns the workspace, unless the caller runs inside that
// evaluation; the last status.
template <class Operation>
std::int32_t whenIdle(Operation&& operation)
{
    std::int32_t status = operation();
    while (status == QV_BUSY && !insideHostFunction()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        status = operation();
    }
    return status;
}

}  // namespace detail

// The items of a series: the target's value and the status of each.
struct Series {
    std::vector<double> values;
    std::vector<std::int32_t> statuses;
};

// A pack of statements "name=expression;...", declared in the constructor and deleted in the
// destructor. The destructor first stops an evaluation this pack started that is still running,
// then waits for a running evaluation to end (it may be evaluating this pack); inside a host
// function, where that cannot happen, the pack stays in the library.
class Pack {
public:
    // A pack identified by `name`; throws Error (256, 17, 18, 16, ...) when it cannot be declared.
    explicit Pack(std::string name) : name_(std::move(name))
    {
        check(qvDeclarePack(0, name_.c_str()));
    }

    // A pack identified by the integer `handle`, without a name.
    explicit Pack(std::int32_t handle) : handle_(handle) { check(qvDeclarePack(handle_, "")); }

    ~Pack() { release(); }

    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;
    Pack(Pack&& other) noexcept
        : name_(std::move(other.name_)), handle_(other.handle_), owned_(other.owned_)
    {
        other.owned_ = false;
    }
    Pack& operator=(Pack&& other) noexcept
    {
        if (this != &other) {
            release();
            name_ = std::move(other.name_);
            handle_ = other.handle_;
            owned_ = other.owned_;
            other.owned_ = false;
        }
        return *this;
    }

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] std::int32_t handle() const noexcept { return handle_; }

    // Appends statements; every value and variable of the pack is reset.
    Pack& add(const std::string& statements)
    {
        check(qvAddExpression(handle_, name_.c_str(), statements.c_str()));
        return *this;
    }

    // Replaces the texts of existing statements; the values are kept.
    Pack& set(const std::string& statements)
    {
        check(qvSetExpression(handle_, name_.c_str(), statements.c_str()));
        return *this;
    }

    // Makes the text of statement `statement` the number `value`.
    Pack& set(const std::string& statement, double value)
    {
        check(qvSetExpressionCte(handle_, name_.c_str(), statement.c_str(), value));
        return *this;
    }

    // Sets the value statement `statement` and its variable start from.
    Pack& setInitial(const std::string& statement, double value)
    {
        check(qvSetInitValue(handle_, name_.c_str(), statement.c_str(), value));
        return *this;
    }

    Pack& remove(const std::string& statement)
    {
        check(qvDeleteExpression(handle_, name_.c_str(), statement.c_str()));
        return *this;
    }

    Pack& clear()
    {
        check(qvDeleteAllExpressions(handle_, name_.c_str()));
        return *this;
    }

    // The value statement `statement` received in the last evaluation.
    [[nodiscard]] double value(const std::string& statement) const
    {
        double result = 0.0;
        check(qvGetValue(handle_, name_.c_str(), statement.c_str(), &result));
        return result;
    }

    // The text of statement `statement` as the library stores it: blanks removed, the text in
    // which the library counts the offset of a failure.
    [[nodiscard]] std::string text(const std::string& statement) const
    {
        std::int32_t size = 0;
        check(qvGetExpressionTextSize(handle_, name_.c_str(), statement.c_str(), &size));
        std::string stored(static_cast<std::size_t>(size), '\0');
        check(qvGetExpressionText(handle_, name_.c_str(), statement.c_str(), stored.data(), size));
        stored.resize(static_cast<std::size_t>(size) - 1);
        return stored;
    }

    // Starts evaluating the statements from the first through `target`; the future receives the
    // status (QV_STOPPED after a stop). Throws Error when the evaluation cannot start (QV_BUSY,
    // QV_OUT_OF_MEMORY).
    [[nodiscard]] std::future<int> evaluateAsync(const std::string& target)
    {
        return detail::startRequest(identity(), [&](EvaluationCallback callback) {
            return qvEvaluateExpression(callback, handle_, name_.c_str(), target.c_str());
        });
    }

    // Evaluates through `target` and waits for the status; after `timeout`, stops the evaluation.
    // Throws Error with any status but 0, QV_STOPPED after a stop.
    void evaluate(const std::string& target,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt)
    {
        std::future<int> status = evaluateAsync(target);
        const int end = detail::awaitReport(status, timeout);
        if (end != QV_OK) throw detail::evaluationError(end);
    }

    // Evaluates through `target` once per value, each first made the text of statement
    // `variable` as set(variable, value) does, and waits for the end: item i of the result holds
    // the target's value and status, NaN and the status for an item that failed (the series goes
    // on). Throws Error when the series cannot start (QV_BUSY, 257, 773, 1024-1026, ...), and
    // QV_STOPPED after `timeout` (the items not reached hold NaN and QV_STOPPED).
    [[nodiscard]] Series series(const std::string& target, const std::string& variable,
                                const std::vector<double>& values,
                                std::optional<std::chrono::milliseconds> timeout = std::nullopt)
    {
        if (values.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw Error(QV_BAD_SERIES);
        }
        const auto count = static_cast<std::int32_t>(values.size());
        Series items;
        items.values.assign(values.size(), std::numeric_limits<double>::quiet_NaN());
        items.statuses.assign(values.size(), QV_STOPPED);
        std::future<int> status = detail::startRequest(identity(), [&](EvaluationCallback callback) {
            return qvEvaluateSeries(callback, handle_, name_.c_str(), target.c_str(),
                                    variable.c_str(), values.data(), count, items.values.data(),
                                    items.statuses.data());
        });
        const int end = detail::awaitReport(status, timeout);
        // After a stop the worker may still write the arrays until the library is idle again.
        while (end == QV_STOPPED && qvGetNumPacks() < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        check(end);
        return items;
    }

private:
    [[nodiscard]] detail::PackIdentity identity() const { return {handle_, name_}; }

    void release() noexcept
    {
        if (!owned_) return;
        owned_ = false;
        try {
            // Its own evaluation is of no use any more: it ends at its next stop check.
            if (!detail::insideHostFunction() && detail::reports().owes(identity())) {
                detail::reports().stop();
            }
        } catch (...) {
            // No room to compare identities: the wait below still lets the evaluation end.
        }
        (void)detail::whenIdle([this] { return qvDeletePack(handle_, name_.c_str()); });
    }

    std::string name_;
    std::int32_t handle_ = 0;
    bool owned_ = true;
};

// A host function: `callable`, taking 0 to 3 doubles (the count is the first it can be called
// with) and returning a double, is the function `name` of the language while this object lives.
// It runs on the evaluation thread while the library is busy: it may read its own captures, but
// the library's exports refuse it (QV_BUSY), and stopEvaluation() there would wait for the very
// evaluation it runs in. Throwing zuzizi::Error(code) ends the evaluation
// with that code (use codes from kFirstHostStatus up); any other exception ends it with
// kHostExceptionStatus. The constructor throws Error as qvDeclareHostFunction refuses (1322,
// 768, 17, 18, 16, 256, 769). The destructor deletes the function, after a running evaluation has
// ended. While a user function still calls it (QV_FUNCTION_IN_USE), or inside a host function,
// the library keeps it and its callable is kept alive with it, until no user function calls it:
// the next HostFunction constructor, or deleteFunction(), setFunction() and the other changes of
// user functions and constants below, then delete it, which frees its name. The name belongs to
// the HostFunction: do not delete or declare it through the C exports meanwhile.
class HostFunction {
public:
    template <class Callable>
    HostFunction(std::string name, Callable&& callable)
        : name_(std::move(name)),
          call_(std::make_unique<detail::HostCall>(
              detail::bindArguments(std::forward<Callable>(callable)))),
          parameterCount_(detail::parameterCountOf<std::decay_t<Callable>>())
    {
        detail::orphans().release();  // a name that only a destroyed one still holds is free
        check(qvDeclareHostFunction(name_.c_str(), parameterCount_, detail::callHost, call_.get()));
    }

    ~HostFunction()
    {
        if (call_ == nullptr) return;
        const std::int32_t status =
            detail::whenIdle([this] { return qvDeleteHostFunction(name_.c_str()); });
        // The library may still call it: keep the callable until the library lets it go.
        if (status != QV_OK && status != QV_PACK_NOT_FOUND) {
            detail::orphans().keep(name_, std::move(call_));
        }
    }

    HostFunction(const HostFunction&) = delete;
    HostFunction& operator=(const HostFunction&) = delete;
    HostFunction(HostFunction&&) noexcept = default;
    HostFunction& operator=(HostFunction&&) = delete;

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    [[nodiscard]] int parameterCount() const noexcept { return parameterCount_; }

private:
    std::string name_;
    std::unique_ptr<detail::HostCall> call_;
    int parameterCount_;
};

namespace detail {

// Checks the status of a change of user functions or constants, which may leave a destroyed
// HostFunction uncalled: that one is deleted then.
inline void checkChange(std::int32_t status)
{
    if (status == QV_OK) orphans().release();
    check(status);
}

}  // namespace detail

// User functions "f(x,y)=body" and user constants "c=body"; each throws Error as its export
// refuses.
inline void declareFunction(const std::string& declaration)
{
    check(qvDeclareFunction(declaration.c_str()));
}
inline void setFunction(const std::string& name, const std::string& body)
{
    detail::checkChange(qvSetFunction(name.c_str(), body.c_str()));
}
inline void deleteFunction(const std::string& name)
{
    detail::checkChange(qvDeleteFunction(name.c_str()));
}
inline void deleteAllFunctions()
{
    detail::checkChange(qvDeleteAllFunctions());
}
inline int functionCount()
{
    return qvGetNumFunctions();
}

inline void declareConstant(const std::string& declaration)
{
    check(qvDeclareConstant(declaration.c_str()));
}
inline void setConstant(const std::string& name, double value)
{
    detail::checkChange(qvSetConstant(name.c_str(), value));
}
inline void setConstant(const std::string& name, const std::string& body)
{
    detail::checkChange(qvSetConstantExpression(name.c_str(), body.c_str()));
}
inline void deleteConstant(const std::string& name)
{
    detail::checkChange(qvDeleteConstant(name.c_str()));
}
inline void deleteAllConstants()
{
    detail::checkChange(qvDeleteAllConstants());
}

// The number of user constants; throws Error(QV_BUSY) while an evaluation runs.
inline int constantCount()
{
    const std::int32_t count = qvGetNumConstants();
    if (count < 0) throw Error(QV_BUSY);
    return count;
}

// Settings.
enum class AngleMode : std::int32_t { degrees = 1, radians = 0 };

inline void setAngleMode(AngleMode mode)
{
    check(qvSetAngleMode(static_cast<std::int32_t>(mode)));
}

// Method 0 Ridders (initial step `parameter`), 1 central difference (step), 2 interpolating
// polynomial through `count` - 1 samples spaced `parameter` apart.
inline void setDerivativeMethod(std::int32_t method, double parameter, double count = 0.0)
{
    check(qvSetDerivativeMethod(method, parameter, count));
}

// Method 0 trapezoid, 1 Simpson, 2 Romberg combining `extra` stages.
inline void setIntegrationMethod(std::int32_t method, double tolerance, std::int32_t count,
                                 std::int32_t extra = 0)
{
    check(qvSetIntegrationMethod(method, tolerance, count, extra));
}

// Stops the running evaluation: its waiting evaluate() throws Error(QV_STOPPED).
inline void stopEvaluation()
{
    detail::reports().stop();
}

}  // namespace zuzizi

#endif  // ZUZIZI_ZUZIZI_HPP
