#pragma once
// One unit of work on a connection, begun when made and rolled back when it ends uncommitted
// (a failure raised part-way): what it wrote reaches the file together or not at all.
#include "store/dataaccess/Connection.h"

namespace DataAccess {

class Transaction {
public:
    explicit Transaction(Connection &connection);  // raises as BeginTransaction does
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    // Returns once the work is on disk; a failure raises and leaves the rollback to the end.
    void Commit();

private:
    Connection &m_connection;
    bool m_committed = false;
};

}  // namespace DataAccess
