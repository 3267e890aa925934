/*
 * Turns any caught exception into the class name and message the exception handler reports.
 */
#include "app_exceptions.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

AppError::AppError(QString className, QString message)
    : m_className(std::move(className)), m_message(std::move(message)),
      m_what((m_className + QLatin1Char(':') + m_message).toUtf8())
{
}

namespace {

QString typeName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails (status not 0), the raw type name is used.
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

CaughtException describeException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return {e.className(), e.message()};
    } catch (const std::exception &e) {
        return {typeName(typeid(e)), QString::fromUtf8(e.what())};
    } catch (...) {
        // An exception of no std::exception type still has its type read from the ABI; a null type
        // gives "unknown" with no message.
        const std::type_info *type = abi::__cxa_current_exception_type();
        return {type ? typeName(*type) : QStringLiteral("unknown"), QString()};
    }
}
