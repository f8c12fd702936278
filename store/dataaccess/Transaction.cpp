#include "store/dataaccess/Transaction.h"

namespace DataAccess {

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.BeginTransaction();
}

Transaction::~Transaction()
{
    if (m_committed)
        return;
    try {
        m_connection.RollbackTransaction();
    } catch (const std::exception &e) {
        // The failure that ended the work is the one to report; the engine rolls an open
        // transaction back when the connection closes.
        WarnHandled(QStringLiteral("Transaction not rolled back"), e);
    }
}

void Transaction::Commit()
{
    m_connection.CommitTransaction();
    m_committed = true;
}

}  // namespace DataAccess
