// Movies are not built yet: a movie is skipped as if it had ended.
#include "screens/movies.h"

namespace velm {

void playAnimation(Engine&, const std::string&) {}

}  // namespace velm
