#!/usr/bin/env bash
# Prints an nginx configuration that runs in the foreground as one process,
# with every file it writes below the folder $1:
#  - the news pages of the folder $2 over HTTPS on 127.0.0.1:$3 with the
#    certificate $4 and key $5; /upd/N?lang=L answers with upd/N-L.html;
#  - when $6 and $7 are given, the published client folder $6 over HTTP on
#    127.0.0.1:$7. While the file $1/slow exists, its ".zip" streams and the
#    by-hash copies of a signed publish are sent at 512 KiB/s, so that a test
#    can cancel a transfer half-way.
# Every request is logged to $1/access.log with its full address.
set -euo pipefail

state=$1 news=$2 https_port=$3 cert=$4 key=$5 download=${6:-} http_port=${7:-}

cat <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $state/nginx.pid;
error_log $state/error.log warn;
events { worker_connections 64; }
http {
  access_log $state/access.log;
  client_body_temp_path $state/body;
  proxy_temp_path $state/proxy;
  fastcgi_temp_path $state/fastcgi;
  uwsgi_temp_path $state/uwsgi;
  scgi_temp_path $state/scgi;
  default_type application/octet-stream;
  types { text/html html; text/plain txt patchl; }
  server {
    listen 127.0.0.1:$https_port ssl;
    server_name 127.0.0.1;
    ssl_certificate $cert;
    ssl_certificate_key $key;
    root $news;
    charset utf-8;
    location ~ ^/upd/(\d+)\$ {
      if (\$arg_lang !~ ^(eng|ru)\$) { return 404; }
      rewrite ^/upd/(\d+)\$ /upd/\$1-\$arg_lang.html break;
    }
  }
CONF
if [ -n "$download" ]; then
  cat <<CONF
  server {
    listen 127.0.0.1:$http_port;
    server_name 127.0.0.1;
    root $download;
    location ~ \.zip\$ {
      if (-f $state/slow) { set \$limit_rate 512k; }
    }
    location /by-hash/ {
      if (-f $state/slow) { set \$limit_rate 512k; }
    }
  }
CONF
fi
echo "}"
