#pragma once

#include "core/AppError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace orvane {

// A text that the servers' character set (euckr, taken as Windows code page
// 949) cannot hold. Raised before anything is sent, so a character is never
// replaced by "?" on its way to the server.
class UnencodableTextError final : public AppError {
public:
    explicit UnencodableTextError(const QString& character)
        : AppError(QStringLiteral("서버의 문자집합(euckr)으로 보낼 수 없는 문자[%1]가 있습니다.").arg(character)),
          m_character(character)
    {
    }
    [[nodiscard]] const QString& character() const noexcept { return m_character; }

private:
    QString m_character;
};

// The text boundary with the servers: all text crosses it as code page 949.
namespace codec {

[[nodiscard]] QByteArray toServer(const QString& text); // throws UnencodableTextError
[[nodiscard]] QString fromServer(QByteArrayView bytes);
// The first character the servers cannot hold, if any: a whole code point,
// or a lone surrogate as it stands.
[[nodiscard]] std::optional<QString> firstUnencodable(const QString& text);

} // namespace codec
} // namespace orvane
