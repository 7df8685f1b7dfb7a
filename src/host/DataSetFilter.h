#pragma once
// Filter expressions of the client datasets:
//   COD_EMPL = 7 AND NRO_CONT = 12      TIPO = 'ERROR'      cod_pais > 0
//   NOT (A = 1 OR B <> 'x')             FEC_VENC IS NULL    NOM_EMPL LIKE 'AN%'
// Names are found without regard to letter case; texts are quoted with
// single quotes (doubled inside); comparisons are exact.
#include <QString>
#include <functional>
#include <memory>

#include "util/Variant.h"

namespace quelvo {

struct TFilterNode;

class TFilterExpression {
 public:
  // Raises EDatabaseError with a Spanish message on a malformed expression.
  static std::shared_ptr<TFilterExpression> Parse(const QString& text);
  ~TFilterExpression();

  // valueOf(name, found) gives a field's value for the row; an unknown name
  // (found = false) raises EDatabaseError.
  using ValueOf = std::function<Variant(const QString& name, bool& found)>;
  bool Matches(const ValueOf& valueOf) const;

 private:
  TFilterExpression() = default;
  std::unique_ptr<TFilterNode> mRoot;
};

}  // namespace quelvo
