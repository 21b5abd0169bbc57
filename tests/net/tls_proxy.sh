#!/usr/bin/env bash
# A room server's deployment on the loopback, for the tests: nginx in front
# of the server's WebSocket port, terminating TLS at /rooms as the README's
# block does (and serving the page's folder at /site/, when one is given),
# with a throw-away CA made here that nothing but the test trusts.
#
#   tls_proxy.sh DIR WS_PORT [SITE_DIR]
#
# Makes in DIR: ca.pem (the CA the server's certificate is signed by),
# stranger-ca.pem (a CA that signed nothing of the proxy's), the proxy's
# certificate for the name localhost alone, its configuration and logs
# (access.log: the address, the request, its status and user agent, one
# line each), then starts nginx and prints the port it listens on. The
# caller ends it with: kill "$(cat DIR/nginx.pid)".
set -euo pipefail

dir=$1
ws_port=$2
site=${3:+$(cd "$3" && pwd)}
fail() {
    echo "tls_proxy.sh: $*" >&2
    exit 1
}
command -v nginx >/dev/null || fail "nginx is missing (./build.sh installs it with the test packages)"
command -v openssl >/dev/null || fail "openssl is missing (./build.sh installs it with the test packages)"
mkdir -p "$dir"
cd "$dir"

# A CA of a day, and the proxy's certificate from it for localhost only:
# an address, 127.0.0.1, is not in it.
ca() {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 \
        -subj "/CN=$2" -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
ca ca "spaceduel test rooms CA"
ca stranger-ca "spaceduel test stranger CA"
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
    -keyout proxy.key -out proxy.csr 2>/dev/null
printf 'subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth\nbasicConstraints = CA:FALSE\n' >proxy.ext
openssl x509 -req -in proxy.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 -extfile proxy.ext \
    -out proxy.pem 2>/dev/null

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
site_block=""
[ -n "$site" ] && site_block="location /site/ { alias $site/; }"
mkdir -p temp
# Started as root, nginx's workers would drop to a user who cannot read
# the caller's own scratch folders (the page's, the temp files): they stay
# the caller.
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user $(id -un) $(id -gn);"
cat >nginx.conf <<EOF
$user_line
daemon on;
worker_processes 1;
pid $PWD/nginx.pid;
error_log $PWD/error.log;
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    log_format seats '\$remote_addr "\$request" \$status "\$http_user_agent"';
    access_log $PWD/access.log seats;
    client_body_temp_path $PWD/temp/body;
    proxy_temp_path $PWD/temp/proxy;
    fastcgi_temp_path $PWD/temp/fastcgi;
    uwsgi_temp_path $PWD/temp/uwsgi;
    scgi_temp_path $PWD/temp/scgi;
    server {
        listen 127.0.0.1:$port ssl;
        server_name localhost;
        ssl_certificate $PWD/proxy.pem;
        ssl_certificate_key $PWD/proxy.key;
        $site_block
        location /rooms {
            proxy_pass http://127.0.0.1:$ws_port;
            proxy_http_version 1.1;
            proxy_set_header Upgrade \$http_upgrade;
            proxy_set_header Connection "upgrade";
            proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;
            proxy_read_timeout 60s;
        }
    }
}
EOF
nginx -p "$PWD" -c "$PWD/nginx.conf" -e "$PWD/error.log" || fail "nginx did not start: $(tail -n 3 error.log 2>/dev/null)"
for _ in $(seq 100); do
    if [ -s nginx.pid ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "$port"
        exit 0
    fi
    sleep 0.05
done
fail "nginx does not listen on port $port: $(tail -n 3 error.log 2>/dev/null)"
