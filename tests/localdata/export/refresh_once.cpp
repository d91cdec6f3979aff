// Runs one local-copy refresh in its own process, so a test can kill it
// part-way: refresh-once <api base url> <namespace>.
#include "localdata/export/refresh.hpp"

int main(int argc, char** argv)
{
    using namespace quendry::localdata::export_;
    if (argc != 3) return 2;
    RefreshInputs inputs {.client = new_client(std::string(argv[1])),
        .credential = quendry::core::SecretString("device-credential-123"),
        .dirs = copy::local_dirs_from_env(),
        .namespace_ = argv[2]};
    auto finished = refresh_local_copy(std::move(inputs), quendry::core::CancelToken());
    return finished.outcome ? 0 : 1;
}
