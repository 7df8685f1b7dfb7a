#pragma once
// The names of the contract types by their code letters, shared by the data
// module's calculated contract-type field and the merge's contract-type
// placeholders.
#include <QChar>
#include <QString>

namespace quelvo {

// The name of a contract type that is neither fixed-term nor a service
// contract: "C", "I" and "P"; empty for any other letter.
QString ContractKindName(QChar letter);

// The name of the kind of a fixed-term contract (TIP_CNFJ): "A", "F", "H",
// "L", "S" and "U"; empty for any other letter.
QString FixedTermKindName(QChar letter);

}  // namespace quelvo
