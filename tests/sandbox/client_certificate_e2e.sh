#!/usr/bin/env bash
# The real program in the sandbox under Xvfb, against a site whose nginx asks for a TLS client
# certificate signed by a throwaway authority; the user's A1 certificate is a PKCS#12 file with a
# password, made at run time. The program's question is read and answered through AT-SPI on the
# run's own session bus (`accessible`), by the widgets' roles and accessible names. One road per
# run (the first argument):
#   a1          the site requires the certificate: the question names the site's host; a wrong
#               password is said in the question, the right one opens the site, whose server saw
#               the certificate; the password is found nowhere on disk nor in the output
#   cancel      the same cancelled: the window shows that no certificate was sent (TLS), never
#               "Sem conexão com a internet."; its "Tentar de novo" asks again
#   refused     the site is a server that refuses the certificate in the TLS handshake (it
#               trusts another authority; nginx stopped): the window names the certificate the
#               site refused, never "Sem conexão com a internet."; "Tentar de novo" asks again
#   a3          the same certificate in a PKCS#11 token (softhsm2, made at run time; its key and
#               certificate paired by ID under different labels), which the question offers
#               beside the A1 file, with the token's PIN: a wrong PIN is said in the question,
#               the right one opens the site (the start page's probe of another origin opens
#               the connection), whose server saw the certificate; the PIN is found nowhere on
#               disk nor in the output
#   other_frame the site asks for a certificate but does not require it, and its page holds a
#               frame of another host that asks too: one question only, for the site; the frame
#               is sent no certificate
#
# Usage: client_certificate_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: client_certificate_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: client_certificate_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org
password='Senha-do-A1 7x!'
name='EMPRESA EXEMPLO LTDA:12345678000199'
pin='48213907'
token_label='Token da empresa'

case $road in
a1 | a3 | cancel | refused) verify=on ;;
other_frame) verify=optional ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac

# The throwaway authority and the user's A1 file.
certs=$work/certs
mkdir -p "$certs"
(
    cd "$certs" &&
        openssl req -x509 -newkey rsa:2048 -nodes -keyout ac.key -out ac.pem -days 2 \
            -subj "/CN=AC de teste" &&
        openssl req -newkey rsa:2048 -nodes -keyout a1.key -out a1.csr \
            -subj "/O=ICP-Brasil/CN=$name" &&
        openssl x509 -req -in a1.csr -CA ac.pem -CAkey ac.key -CAcreateserial -out a1.pem \
            -days 2 &&
        openssl pkcs12 -export -in a1.pem -inkey a1.key -out a1.p12 -passout "pass:$password" &&
        rm a1.key &&
        openssl req -x509 -newkey rsa:2048 -nodes -keyout outra-ac.key -out outra-ac.pem \
            -days 2 -subj "/CN=Outra AC"
) 2>/dev/null || check "the certificates were made" false

# The A3 token: the A1's key and certificate moved into a software token of its own.
token=$work/token
if [ "$road" = a3 ]; then
    mkdir -p "$token/objects"
    printf 'directories.tokendir = %s\nobjectstore.backend = file\n' "$token/objects" \
        >"$token/softhsm2.conf"
    (
        export SOFTHSM2_CONF=$token/softhsm2.conf
        softhsm2-util --init-token --free --label "$token_label" --pin "$pin" \
            --so-pin 87654321 &&
            openssl pkcs12 -in "$certs/a1.p12" -nocerts -nodes -passin "pass:$password" |
            openssl pkcs8 -topk8 -nocrypt -out "$token/key.p8" &&
            softhsm2-util --import "$token/key.p8" --token "$token_label" --label chave \
                --id 0a --pin "$pin" &&
            rm "$token/key.p8" &&
            GNUTLS_PIN=$pin p11tool --provider /usr/lib/softhsm/libsofthsm2.so --login --write \
                --load-certificate "$certs/a1.pem" --label certificado --id 0a \
                "pkcs11:token=${token_label// /%20}"
    ) >/dev/null 2>&1 || check "the token was made" false
fi

if [ "$road" = other_frame ]; then
    site_page client_certificate_entrar.html entrar.html \
        CONTENT="<iframe src=\"https://$other/quadro\"></iframe>"
    site_page client_certificate_entrar.html quadro.html CONTENT=""
else
    site_page client_certificate_entrar.html entrar.html CONTENT=""
fi
cat >"$work/server.conf" <<EOF2
ssl_verify_client $verify;
ssl_client_certificate $certs/ac.pem;
location ~ ^/(entrar|quadro)\$ { default_type text/html; try_files /\$1.html =404; }
location = /quem { default_type text/plain; return 200 "\$ssl_client_verify \$ssl_client_s_dn"; }
location = /report { return 204; }
EOF2

{
    echo "accessibility=1 road=$road"
    printf 'a1=%q password=%q\n' "$certs/a1.p12" "$password"
    printf 'pin=%q name=%q token_label=%q softhsm2_conf=%q\n' "$pin" "$name" "$token_label" \
        "$token/softhsm2.conf"
} >"$work/finished.sh"
printf 'server=%q certs=%q\n' "$here/fixtures/client_certificate_server.py" "$certs" \
    >>"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF2'
if [ "$road" = refused ]; then
    # A server that refuses the user's certificate in the handshake: it trusts another authority.
    "$SANDBOX_CTL" nginx stop
    /usr/bin/python3 "$server" "$SANDBOX_DIR/server.pem" "$SANDBOX_DIR/server.key" \
        "$certs/outra-ac.pem" "$out/refused-log" &
    for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/443) 2>/dev/null && break; sleep 0.1; done
fi
secret=$password
if [ "$road" = a3 ]; then
    # The token's module finds its objects where this says.
    run_with=(env "SOFTHSM2_CONF=$softhsm2_conf")
    secret=$pin
fi
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
# The question, a dialog of its own, and the window's page.
question() { accessible "$1" '^Certificado digital$' "${@:2}" 2>/dev/null; }
page() { accessible "$1" '^Ventarol$' "${@:2}" 2>/dev/null; }
asking='pede um certificado digital'
step=start
questions=0
done_at=""
# Each call moves one step on when the window shows what the step waits for.
finished() {
    case $step in
    start)
        question grep "$asking" >"$out/question" || return 1
        questions=1
        [ "$road" = a3 ] || question set-text text 'Arquivo do certificado' "$a1" || return 1
        case $road in
        a1) question set-text 'password text' 'Senha do certificado' 'errada' &&
            question press 'push button' 'Usar certificado' && step=wrong ;;
        a3) question grep '^Arquivo A1 \(\.p12 ou \.pfx\)$' >"$out/a1-offered" &&
            question press 'radio button' "$name \\(token $token_label\\)" &&
            question set-text 'password text' 'PIN do token' '0000' &&
            question press 'push button' 'Usar certificado' && step=pin_again ;;
        cancel) question press 'push button' Cancelar && step=cancelled ;;
        refused) question set-text 'password text' 'Senha do certificado' "$password" &&
            question press 'push button' 'Usar certificado' && step=refused ;;
        other_frame) question set-text 'password text' 'Senha do certificado' "$password" &&
            question press 'push button' 'Usar certificado' && step=answered ;;
        esac
        ;;
    wrong)
        question grep '^Senha incorreta\.$' >"$out/wrong" || return 1
        question set-text 'password text' 'Senha do certificado' "$password" &&
            question press 'push button' 'Usar certificado' && step=answered
        ;;
    pin_again)
        question grep '^PIN incorreto\.$' >"$out/wrong" || return 1
        question set-text 'password text' 'PIN do token' "$pin" &&
            question press 'push button' 'Usar certificado' && step=answered
        ;;
    answered)
        ! question grep "$asking" >/dev/null || return 1
        step=watching
        ;;
    watching)
        question grep "$asking" >/dev/null && questions=2
        reported quem || return 1
        [ "$road" != other_frame ] || [ "$(grep -c $'^GET\t/report?name=quem&' "$SANDBOX_ACCESS_LOG")" -ge 2 ] || return 1
        [ -n "$done_at" ] || done_at=$SECONDS
        [ $((SECONDS - done_at)) -ge 2 ] || return 1
        echo "$questions" >"$out/questions"
        # Where the program and its engine write: the user's folders and the runtime folder.
        grep -r -a -l -F -- "$secret" "$HOME" "$XDG_RUNTIME_DIR" >"$out/password-found" 2>/dev/null
        return 0
        ;;
    cancelled)
        page grep 'certificado digital' >"$out/refused" || return 1
        page grep 'Sem conexão' >"$out/offline"
        page press 'push button' 'Tentar de novo' && step=again
        ;;
    refused)
        page grep 'recusou o certificado' >"$out/refused" || return 1
        page grep 'Sem conexão' >"$out/offline"
        page press 'push button' 'Tentar de novo' && step=again
        ;;
    again)
        question grep "$asking" >"$out/asked-again" || return 1
        return 0
        ;;
    esac
    return 1
}
EOF2

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

check "the program asked for a certificate, naming the site ($(head -n1 "$work/out/question" 2>/dev/null))" \
    grep -q "O site $host pede um certificado digital" "$work/out/question"
case $road in
a1)
    check "a wrong password was said in the question" test -s "$work/out/wrong"
    check "the site's page loaded" requested /entrar 200
    check "its server saw the chosen certificate ($(report "$host" quem))" \
        test "$(report "$host" quem)" = "\"SUCCESS CN=$name,O=ICP-Brasil\""
    check "no second question" test "$(cat "$work/out/questions" 2>/dev/null)" = 1
    check "the password is in no file of the user's ($(cat "$work/out/password-found" 2>/dev/null))" \
        test -f "$work/out/password-found" -a ! -s "$work/out/password-found"
    check "nor in the program's output" \
        bash -c '! grep -q -F -- "$1" "$2"' _ "$password" "$work/out/program.log"
    ;;
a3)
    check "the token's certificate was offered beside the A1 file" test -s "$work/out/a1-offered"
    check "a wrong PIN was said" test -s "$work/out/wrong"
    check "the site's page loaded" requested /entrar 200
    check "its server saw the token's certificate ($(report "$host" quem))" \
        test "$(report "$host" quem)" = "\"SUCCESS CN=$name,O=ICP-Brasil\""
    check "no second certificate question" test "$(cat "$work/out/questions" 2>/dev/null)" = 1
    check "the PIN is in no file of the user's ($(cat "$work/out/password-found" 2>/dev/null))" \
        test -f "$work/out/password-found" -a ! -s "$work/out/password-found"
    check "nor in the program's output" \
        bash -c '! grep -q -F -- "$1" "$2"' _ "$pin" "$work/out/program.log"
    ;;
cancel)
    check "the window said no certificate was sent ($(head -n1 "$work/out/refused" 2>/dev/null))" \
        grep -q "O site $host pediu um certificado digital e nenhum foi escolhido" \
        "$work/out/refused"
    check "never that there was no connection" test ! -s "$work/out/offline"
    check "the site's page never loaded" not_requested /entrar
    check "Tentar de novo asked again" test -s "$work/out/asked-again"
    ;;
refused)
    check "the window said the site refused the certificate, naming it ($(head -n1 "$work/out/refused" 2>/dev/null))" \
        grep -q "O site $host recusou o certificado digital “$name”" "$work/out/refused"
    check "never that there was no connection" test ! -s "$work/out/offline"
    check "Tentar de novo asked again" test -s "$work/out/asked-again"
    ;;
other_frame)
    check "the site's server saw the certificate ($(report "$host" quem))" \
        test "$(report "$host" quem)" = "\"SUCCESS CN=$name,O=ICP-Brasil\""
    check "the other host's frame was sent none ($(report "$other" quem))" \
        test "$(report "$other" quem)" = '"NONE "'
    check "the frame raised no question" test "$(cat "$work/out/questions" 2>/dev/null)" = 1
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
