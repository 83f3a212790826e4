/*
 * Routes a client's statement to the connection, first checking that the named provider exists in
 * the server class chosen at construction. For a company-scoped provider the text is rewritten so
 * that NM_NCMOV means only that company's rows, and the company code travels as an added
 * parameter. Other providers' statements pass through unchanged. The connection is held by
 * reference and must outlive this object.
 */
#include "appserver/RemoteServer.h"

#include "db/SqlText.h"
#include "rtl/Errors.h"

namespace appserver {

RemoteServer::RemoteServer(Connection& connection, const QString& serverNameOrClsid)
    : m_connection(connection), m_class(&ServerClassByName(serverNameOrClsid)) {}

QString RemoteServer::ScopedStatement(const QString& clientText) const {
    // Every scoped movement is of the request's company, so its company column is that company.
    // Written as the parameter, a sub-select that ties itself to the movement's company (the
    // prototype's concepts) depends on the statement alone, and the engine builds its set once
    // instead of once per movement.
    const QString commandText =
        db::ReplaceColumnReference(clientText, u"NM_NCMOV", u"COD_EMPR", u':' + CompanyParamName());
    // The qualified name reaches the real table; a bare NM_NCMOV here would refer to itself under
    // WITH RECURSIVE. The company stays a parameter, so the text is the same for every company and
    // a statement cache keyed by text can reuse it.
    const QString scope =
        QStringLiteral("NM_NCMOV AS (SELECT * FROM %1 WHERE COD_EMPR = :%2)")
            .arg(m_connection.QualifiedTable(QStringLiteral("NM_NCMOV")), CompanyParamName());
    // A statement with its own WITH gets the scope as its first common table expression.
    qsizetype start = 0;
    while (start < commandText.size() && commandText[start].isSpace())
        ++start;
    auto keywordAt = [&](qsizetype at, QLatin1StringView word) {
        const qsizetype end = at + word.size();
        // The word must end at a blank or at the end of the text, so a longer word such as WITHIN
        // does not match.
        return commandText.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
               (end >= commandText.size() || commandText[end].isSpace());
    };
    if (keywordAt(start, QLatin1StringView("WITH"))) {
        qsizetype after = start + 4;
        while (after < commandText.size() && commandText[after].isSpace())
            ++after;
        QString head = QStringLiteral("WITH ");
        // RECURSIVE may stand only right after WITH, so it moves ahead of the scope.
        if (keywordAt(after, QLatin1StringView("RECURSIVE"))) {
            head = QStringLiteral("WITH RECURSIVE ");
            after += 9;
        }
        // For example, "with a AS (...) SELECT ..." has after = 5 and becomes "WITH NM_NCMOV AS
        // (...), a AS (...) SELECT ...".
        return head + scope + QStringLiteral(", ") + commandText.mid(after);
    }
    return QStringLiteral("WITH ") + scope + u' ' + commandText;
}

const ProviderInfo& RemoteServer::Provider(const QString& providerName) const {
    const ProviderInfo* provider = m_class->FindProvider(providerName);
    if (!provider)
        throw rtl::Exception(
            QStringLiteral("El proveedor '%1' no existe en el servidor de aplicaciones '%2'")
                .arg(providerName, m_class->progId));
    return *provider;
}

std::shared_ptr<const db::RowSet> RemoteServer::Request(const QString& providerName,
                                                        const QString& commandText,
                                                        const db::Params& params, int companyCode) {
    // The lookup raises for an unknown provider before any SQL runs; an unscoped one ignores
    // companyCode.
    if (!Provider(providerName).companyScoped)
        return m_connection.Execute(commandText, params);
    db::Params scoped = params;
    scoped.Add(CompanyParamName(), db::FieldType::Integer).SetAsInteger(companyCode);
    return m_connection.Execute(ScopedStatement(commandText), scoped);
}

std::unique_ptr<db::RowSource> RemoteServer::RequestRows(const QString& providerName,
                                                         const QString& commandText,
                                                         const db::Params& params, int companyCode,
                                                         int packetRows, bool forwardOnly) {
    if (!Provider(providerName).companyScoped)
        return m_connection.OpenRows(commandText, params, packetRows, forwardOnly);
    // The company is added to a copy, leaving the caller's parameters as they were.
    db::Params scoped = params;
    scoped.Add(CompanyParamName(), db::FieldType::Integer).SetAsInteger(companyCode);
    return m_connection.OpenRows(ScopedStatement(commandText), scoped, packetRows, forwardOnly);
}

} // namespace appserver
