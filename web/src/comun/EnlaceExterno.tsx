import type { MouseEvent, ReactNode } from 'react';
import { abrirExterno } from '../shell';
import { enAplicacion } from './plataforma';

interface Props {
  url: string;
  children: ReactNode;
  className?: string;
}

// Outside links open in the desktop's browser, never inside the jukebox window.
export function EnlaceExterno({ url, children, className }: Props) {
  const alPulsar = (e: MouseEvent<HTMLAnchorElement>) => {
    if (!enAplicacion()) return;
    e.preventDefault();
    abrirExterno(url).catch(() => {});
  };
  return (
    <a href={url} target="_blank" rel="noopener noreferrer" className={className} onClick={alPulsar}>
      {children}
    </a>
  );
}
