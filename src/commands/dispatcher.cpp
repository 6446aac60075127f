#include "commands/dispatcher.hpp"

#include "commands/check_command.hpp"
#include "commands/command_result.hpp"
#include "commands/install_command.hpp"
#include "commands/version_command.hpp"

namespace ventarol::commands {

namespace {

// A command task: owns the call, runs the command body and answers with its outcome. It holds a
// handle on the loop, not the loop: a task still pending when the program closes goes on after
// the loop is gone, and then fails at once.
base::async::Task<void> run_check(shell::CommandCall call, http::LoopHandle loop,
                                  UpdateEnvironment environment) {
    auto outcome = co_await verificar_atualizacao(call.app, loop, std::move(environment));
    call.responder.respond(encode_outcome(outcome));
}

base::async::Task<void> run_install(shell::CommandCall call, http::LoopHandle loop,
                                    UpdateEnvironment environment) {
    auto outcome = co_await instalar_atualizacao(call.app, loop, std::move(environment));
    call.responder.respond(encode_outcome(outcome));
}

}  // namespace

Dispatcher::Dispatcher(base::async::ThreadPool& pool, http::IoLoop& loop,
                       UpdateEnvironment environment)
    : pool_(&pool), loop_(&loop), environment_(std::move(environment)) {}

bool Dispatcher::operator()(shell::CommandCall& call) const {
    if (call.name == kCheckCommand) {
        base::async::spawn(*pool_, run_check(std::move(call), *loop_, environment_));
        return true;
    }
    if (call.name == kInstallCommand) {
        base::async::spawn(*pool_, run_install(std::move(call), *loop_, environment_));
        return true;
    }
    if (call.name == kVersionCommand) {
        call.responder.respond(encode_outcome(std::optional<std::string>{versao_app(call.app)}));
        return true;
    }
    return false;
}

}  // namespace ventarol::commands
